/* A host written in plain C against the public C header and the shared library only, as
 * a third-party host would be: it implements the port object through the C port table
 * and calls the documents' operations through the C document table. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "palvex/json_parser.h"
#include "palvex/palvex.h"
#include "palvex/port.h"
#include "host_checks.h"
#include "scripted_printer.h"

/* ---- the port object: slot 0 deleting destructor (never called), then 1 to 5 ---- */

typedef struct HostPort {
  IPort port; /* first: the address handed to Initialize is the HostPort's */
  int destructorCalls;
  int portCalls;
} HostPort;

/* Counts the call and frees nothing: the ports are local variables of main and PrinterSession,
   which the engine must not delete. Both functions check after Finalize that the count is still 0. */
static void *PALVEX_THISCALL PortDeletingDestructor(IPort *self, uint32_t flags) {
  (void)flags;
  ((HostPort *)self)->destructorCalls++;
  return self;
}
/* Sets *count even though nothing is read, so the caller finds a defined value beside the
   time-out, and returns at once without waiting out timeoutMs. */
static PalvexPortStatus PALVEX_THISCALL PortRead(IPort *self, uint8_t *buffer, uint32_t size,
                                                 uint32_t *count, uint32_t timeoutMs) {
  (void)buffer;
  (void)size;
  (void)timeoutMs;
  ((HostPort *)self)->portCalls++;
  *count = 0;
  return PALVEX_PORT_TIMEOUT; /* nothing has come */
}
/* Reports all bytes as written and drops them, so an engine on this port can send but gets no
   answer. */
static PalvexPortStatus PALVEX_THISCALL PortWrite(IPort *self, const uint8_t *bytes, uint32_t count,
                                                  uint32_t *written, uint32_t timeoutMs) {
  (void)bytes;
  (void)timeoutMs;
  ((HostPort *)self)->portCalls++;
  *written = count;
  return PALVEX_PORT_OK;
}
static PalvexPortStatus PALVEX_THISCALL PortPrepareSend(IPort *self) {
  ((HostPort *)self)->portCalls++;
  return PALVEX_PORT_OK;
}
static PalvexPortStatus PALVEX_THISCALL PortBeginTransfer(IPort *self) {
  ((HostPort *)self)->portCalls++;
  return PALVEX_PORT_OK;
}
static PalvexPortStatus PALVEX_THISCALL PortEndTransfer(IPort *self) {
  ((HostPort *)self)->portCalls++;
  return PALVEX_PORT_OK;
}

/* Entries are matched by position, so they must follow the slots of PalvexPortVtbl. The last three
   have the same signature, and a swap among them would compile without a word. */
static const PalvexPortVtbl kPortVtbl = {
    PortDeletingDestructor, PortRead,          PortWrite,
    PortPrepareSend,        PortBeginTransfer, PortEndTransfer};

/* A result code compared by name, through the header's helper as a C host compiles it. */
#define EXPECT_RESULT(expected, actual)                                                          \
  do {                                                                                           \
    int32_t e_ = (expected), a_ = (actual);                                                      \
    if (e_ != a_) {                                                                              \
      fprintf(stderr, "%s:%d: %s: expected %s (%d), got %s (%d)\n", __FILE__, __LINE__, #actual, \
              palvex_result_name(e_), (int)e_, palvex_result_name(a_), (int)a_);                 \
      failures++;                                                                                \
    }                                                                                            \
  } while (0)

/* For text given by its length, which need not be terminated. The lengths are compared first and
   memcmp runs only when they agree. Arguments are evaluated more than once. */
#define EXPECT_TEXT(expected, data, length)                                             \
  do {                                                                                  \
    if (strlen(expected) != (length) || memcmp((expected), (data), (length)) != 0) {    \
      fprintf(stderr, "%s:%d: text differs from %s\n", __FILE__, __LINE__, (expected)); \
      failures++;                                                                       \
    }                                                                                   \
  } while (0)

/* Takes one scratch document through the C table: parse, serialize, read, change, clear. Each step
   works on what the one before left, so the order matters. */
static void DocumentSlots(IPalvex *engine) {
  IJSONParser *doc = NULL;
  uint8_t text[256];
  char value[64];
  uint32_t needed = 0;
  int32_t count = -1;
  const char *json = "{\"list\":[{\"name\":\"a\"},{\"name\":\"bc\"}],\"Model\":\"X1\"}";

  EXPECT_RESULT(1, GetJOSNParser(engine, PALVEX_DOCUMENT_SCRATCH, &doc));
  if (doc == NULL) return;

  EXPECT_RESULT(1, doc->vtbl->Parse(doc, (const uint8_t *)json, (uint32_t)strlen(json)));
  /* Without a buffer the call fails as too small but still gives the size. The next call passes
     exactly that size, 50 bytes here, with no room for a terminator. */
  EXPECT_RESULT(PALVEX_ERROR_BUFFER_TOO_SMALL, doc->vtbl->Serialize(doc, NULL, 0, &needed));
  EXPECT_RESULT(1, doc->vtbl->Serialize(doc, text, needed, &needed));
  /* Model comes ahead of list though it was parsed after it: the order written is not the input's. */
  EXPECT_TEXT("{\"Model\":\"X1\",\"list\":[{\"name\":\"a\"},{\"name\":\"bc\"}]}", text, needed);

  EXPECT_RESULT(1, doc->vtbl->GetString(doc, "Model", 1, value, sizeof value, &needed));
  /* Two characters and the terminator, unlike Serialize, whose size counts the text alone. */
  CHECK_EQ(3, needed);
  EXPECT_TEXT("X1", value, strlen(value));

  EXPECT_RESULT(1, doc->vtbl->GetArraySize(doc, "list", 4, &count));
  CHECK_EQ(2, count);
  /* The index counts from 0, so 1 names the second element. */
  EXPECT_RESULT(1, doc->vtbl->GetArrayString(doc, "list", 4, 1, "name", 4, value, sizeof value,
                                             &needed));
  CHECK_EQ(3, needed);
  EXPECT_TEXT("bc", value, needed - 1);

  EXPECT_RESULT(1, doc->vtbl->ReplaceString(doc, "Model", 5, "Y2", 2));
  /* The path creates the object a on the way to b. A second SetString on the same path is refused
     and leaves "c" in place; an existing value is changed with ReplaceString, as above. */
  EXPECT_RESULT(1, doc->vtbl->SetString(doc, "a/b", 3, "c", 1));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, doc->vtbl->SetString(doc, "a/b", 3, "d", 1));
  EXPECT_RESULT(1, doc->vtbl->Remove(doc, "list", 4));
  EXPECT_RESULT(1, doc->vtbl->Serialize(doc, text, sizeof text, &needed));
  EXPECT_TEXT("{\"Model\":\"Y2\",\"a\":{\"b\":\"c\"}}", text, needed);

  doc->vtbl->Clear(doc);
  /* A cleared document has no data at all; it is not written as an empty object. */
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, doc->vtbl->Serialize(doc, text, sizeof text, &needed));
}

/* The names and words that the headers compile into a C host. */
static void CodeNames(void) {
  const char *name = palvex_result_name(PALVEX_ERROR_TIMEOUT);
  EXPECT_TEXT("PALVEX_ERROR_TIMEOUT", name, strlen(name));
  /* A code without a name gives a fixed string, so a message can still print it with %s. */
  name = palvex_result_name(-1);
  EXPECT_TEXT("PALVEX_UNKNOWN_RESULT", name, strlen(name));
  name = palvex_port_status_name(PALVEX_PORT_ABORTED);
  EXPECT_TEXT("PALVEX_PORT_ABORTED", name, strlen(name));
  name = palvex_port_status_name(0x8000000Eu);
  EXPECT_TEXT("PALVEX_PORT_UNKNOWN_STATUS", name, strlen(name));
  name = palvex_port_status_text(PALVEX_PORT_BUSY);
  EXPECT_TEXT("the port is busy", name, strlen(name));
}

/* Needs an engine that has loaded nothing. The device document then holds two default members, and
   fetching or serializing it does not count as a load, as the second IsLoad shows. */
static void DefaultDocuments(IPalvex *engine) {
  IJSONParser *doc = NULL;
  uint8_t text[128];
  uint32_t needed = 0;

  CHECK_EQ(0, IsLoad(engine));
  EXPECT_RESULT(1, GetJOSNParser(engine, PALVEX_DOCUMENT_DEVICE, &doc));
  if (doc == NULL) return;
  EXPECT_RESULT(1, doc->vtbl->Serialize(doc, text, sizeof text, &needed));
  EXPECT_TEXT("{\"FormatName\":\"QK-Form\",\"Rev\":\"1\"}", text, needed);
  CHECK_EQ(0, IsLoad(engine));
  EXPECT_RESULT(PALVEX_ERROR_UNSUPPORTED, GetJOSNParser(engine, 3, &doc));
}

/* GetCommand answers a null engine with a code of its own, Load with the general one. For the last
   three calls the check is that they come back; Finalize gets both a null address and the address
   of a null handle. */
static void NullHandles(void) {
  IPalvex *none = NULL;
  uint32_t size = 0;
  EXPECT_RESULT(PALVEX_NO_ENGINE_COMMAND, GetCommand(NULL, 0, 0, NULL, 0, NULL, &size));
  CHECK_EQ(0, IsLoad(NULL));
  EXPECT_RESULT(PALVEX_ERROR_NO_ENGINE, Load(NULL, 0));
  Unload(NULL);
  Finalize(NULL);
  Finalize(&none);
}

/* ---- a port object in front of the scripted printer ---- */

typedef struct PrinterPort {
  HostPort base; /* first, so that the port's address is the HostPort's */
  ScriptedPrinter printer;
} PrinterPort;

/* The scripted printer has its bytes ready or has none, so an empty read is reported as a time-out
   without waiting. */
static PalvexPortStatus PALVEX_THISCALL PrinterPortRead(IPort *self, uint8_t *buffer, uint32_t size,
                                                        uint32_t *count, uint32_t timeoutMs) {
  PrinterPort *port = (PrinterPort *)self;
  (void)timeoutMs;
  port->base.portCalls++;
  *count = (uint32_t)PrinterRead(&port->printer, buffer, size);
  return *count > 0 ? PALVEX_PORT_OK : PALVEX_PORT_TIMEOUT;
}
static PalvexPortStatus PALVEX_THISCALL PrinterPortWrite(IPort *self, const uint8_t *bytes,
                                                         uint32_t count, uint32_t *written,
                                                         uint32_t timeoutMs) {
  PrinterPort *port = (PrinterPort *)self;
  (void)timeoutMs;
  port->base.portCalls++;
  PrinterWrite(&port->printer, bytes, count);
  *written = count;
  return PALVEX_PORT_OK;
}

/* The functions shared with kPortVtbl cast the port to HostPort, which holds because a PrinterPort
   begins with one. */
static const PalvexPortVtbl kPrinterPortVtbl = {PortDeletingDestructor, PrinterPortRead,
                                                PrinterPortWrite,       PortPrepareSend,
                                                PortBeginTransfer,      PortEndTransfer};

/* A whole session against the scripted printer: load (both answer forms), values, a
 * change document written back, and the block operations. */
static void PrinterSession(void) {
  static const char kInfo[] =
      "{\"Cutter\":\"Full\",\"FormatName\":\"QK-Form\",\"Printer\":{\"Model\":\"PX-80\"},"
      "\"Rev\":\"1\"}";
  /* Holds a zero byte and bytes above 0x7F, so treating it as text on the way would damage it. */
  static const uint8_t kBlock[] = {0x00, 0x01, 0xFE, 0xFF, 0x41};
  PrinterPort port;
  IPalvex *engine;
  char value[16];
  uint8_t block[16];
  uint32_t length = 0;
  int32_t count = -1;
  IJSONParser *info = NULL;

  /* Must come before the table and the printer are set, since it would wipe both. The engine uses
     port until Finalize, so port has to outlive it. */
  memset(&port, 0, sizeof port);
  port.base.port.vtbl = &kPrinterPortVtbl;
  PrinterInit(&port.printer, kInfo);
  engine = Initialize(&port.base.port);

  EXPECT_RESULT(1, Load(engine, 0)); /* two blocks with an ACK between them */
  CHECK_EQ(1, port.printer.acks);
  CHECK_EQ(1, IsLoad(engine));
  EXPECT_RESULT(1, Load(engine, 1)); /* the length-prefixed form */
  CHECK_EQ(1, port.printer.lastInfoParameter);
  EXPECT_RESULT(1, GetValueLength(engine, "Printer/Model", 13, &length));
  /* Five characters of PX-80 and the terminator. */
  CHECK_EQ(6, length);
  EXPECT_RESULT(1, GetValue(engine, "Printer/Model", 13, value, sizeof value));
  EXPECT_TEXT("PX-80", value, strlen(value));

  /* The change document carries FormatName, Rev and what is set here; Printer/Model, though loaded
     above, is not in the text written. */
  EXPECT_RESULT(1, SetValue(engine, "Cutter", 6, "Partial", 7, PALVEX_DOCUMENT_CHANGE));
  EXPECT_RESULT(1, SetDeviceInfo(engine, PALVEX_DOCUMENT_CHANGE));
  EXPECT_TEXT("{\"Cutter\":\"Partial\",\"FormatName\":\"QK-Form\",\"Rev\":\"1\"}",
              port.printer.written, strlen(port.printer.written));

  EXPECT_RESULT(1, SetBlockData(engine, "Logo", 4, "Img1", 4, kBlock, sizeof kBlock, 0));
  /* The last argument runs against the form the printer sees: 0 gives form 1 and, further down, 1
     gives form 0. */
  EXPECT_RESULT(1, GetBlockData(engine, "Logo", 4, "Img1", 4, block, sizeof block, &length, 0));
  CHECK_EQ(1, port.printer.lastBlockForm); /* hexadecimal text, decoded */
  CHECK_EQ(sizeof kBlock, length);
  CHECK_EQ(0, memcmp(block, kBlock, sizeof kBlock));
  EXPECT_RESULT(1, GetBlockData(engine, "Logo", 4, "Img1", 4, block, sizeof block, &length, 1));
  CHECK_EQ(0, port.printer.lastBlockForm); /* plain bytes */
  CHECK_EQ(0, memcmp(block, kBlock, sizeof kBlock));
  EXPECT_RESULT(1, GetBlockDataInfo(engine, &info));
  if (info != NULL) {
    EXPECT_RESULT(1, info->vtbl->GetArraySize(info, "Blocks", 6, &count));
    CHECK_EQ(1, count);
  }
  EXPECT_RESULT(1, DeleteBlockData(engine, "Logo", 4, "Img1", 4));
  /* The first delete removed the block, so the printer refuses the second. */
  EXPECT_RESULT(PALVEX_ERROR_WRITE_REFUSED, DeleteBlockData(engine, "Logo", 4, "Img1", 4));

  Finalize(&engine);
  /* Checked after Finalize, so the counts also cover what ending the engine does. */
  CHECK_EQ(0, port.base.destructorCalls);
  CHECK_EQ(0, port.printer.unknownBytes);
  CHECK_EQ(0, port.printer.overflows);
}

int main(void) {
  HostPort port = {{&kPortVtbl}, 0, 0};
  IPalvex *engine = Initialize(&port.port);
  int dummy = 0;

  if (engine == NULL) {
    fprintf(stderr, "Initialize returned null\n");
    return 1;
  }
  CodeNames();
  NullHandles();
  /* The engine is valid here; it is the null callback that gets this code. */
  EXPECT_RESULT(PALVEX_ERROR_NO_ENGINE, RegisterCallback(engine, NULL, &dummy));
  DefaultDocuments(engine);
  DocumentSlots(engine);

  Finalize(&engine);
  /* Finalize takes the address of the handle and leaves the handle null. */
  CHECK_EQ(0, engine == NULL ? 0 : 1);
  CHECK_EQ(0, port.destructorCalls);

  PrinterSession();

  if (failures != 0) {
    fprintf(stderr, "%d failed\n", failures);
    /* Not the count itself: many systems keep only the low 8 bits of an exit status, and 256
       failures would read as success. */
    return 1;
  }
  printf("c host session: all checks passed\n");
  return 0;
}
