/* A host written in plain C against the public C header and the shared library only, as
 * a third-party host would be: it implements the port object as a hand-built table of
 * functions in slot order and calls the documents' operations through their tables. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "palvex/palvex.h"
#include "scripted_printer.h"

#if defined(_WIN32) && !defined(_WIN64)
#define HOST_THISCALL __attribute__((thiscall))
#else
#define HOST_THISCALL
#endif

/* ---- the port object: slot 0 deleting destructor (never called), then 1 to 5 ---- */

typedef struct HostPort HostPort;
typedef struct HostPortTable {
  void *(HOST_THISCALL *deletingDestructor)(HostPort *self, uint32_t flags);
  uint32_t(HOST_THISCALL *read)(HostPort *self, uint8_t *buffer, uint32_t size, uint32_t *count,
                                uint32_t timeoutMs);
  uint32_t(HOST_THISCALL *write)(HostPort *self, const uint8_t *bytes, uint32_t count,
                                 uint32_t *written, uint32_t timeoutMs);
  uint32_t(HOST_THISCALL *prepareSend)(HostPort *self);
  uint32_t(HOST_THISCALL *beginTransfer)(HostPort *self);
  uint32_t(HOST_THISCALL *endTransfer)(HostPort *self);
} HostPortTable;

struct HostPort {
  const HostPortTable *table;
  int destructorCalls;
  int portCalls;
};

static void *HOST_THISCALL PortDeletingDestructor(HostPort *self, uint32_t flags) {
  (void)flags;
  self->destructorCalls++;
  return self;
}
static uint32_t HOST_THISCALL PortRead(HostPort *self, uint8_t *buffer, uint32_t size,
                                       uint32_t *count, uint32_t timeoutMs) {
  (void)buffer; (void)size; (void)timeoutMs;
  self->portCalls++;
  *count = 0;
  return 0x80000003u; /* nothing has come */
}
static uint32_t HOST_THISCALL PortWrite(HostPort *self, const uint8_t *bytes, uint32_t count,
                                        uint32_t *written, uint32_t timeoutMs) {
  (void)bytes; (void)timeoutMs;
  self->portCalls++;
  *written = count;
  return 0;
}
static uint32_t HOST_THISCALL PortPrepareSend(HostPort *self) { self->portCalls++; return 0; }
static uint32_t HOST_THISCALL PortBeginTransfer(HostPort *self) { self->portCalls++; return 0; }
static uint32_t HOST_THISCALL PortEndTransfer(HostPort *self) { self->portCalls++; return 0; }

static const HostPortTable kPortTable = {PortDeletingDestructor, PortRead, PortWrite,
                                         PortPrepareSend, PortBeginTransfer, PortEndTransfer};

/* ---- the document table as the host sees it: slots 0 to 9 ---- */

typedef struct HostDocument HostDocument;
typedef struct HostDocumentTable {
  void *(HOST_THISCALL *deletingDestructor)(HostDocument *self, uint32_t flags);
  void(HOST_THISCALL *clear)(HostDocument *self);
  int32_t(HOST_THISCALL *parse)(HostDocument *self, const uint8_t *data, uint32_t length);
  int32_t(HOST_THISCALL *serialize)(HostDocument *self, uint8_t *buffer, uint32_t size,
                                    uint32_t *needed);
  int32_t(HOST_THISCALL *getString)(HostDocument *self, const char *key, uint32_t keyLength,
                                    char *buffer, uint32_t size, uint32_t *needed);
  int32_t(HOST_THISCALL *getArraySize)(HostDocument *self, const char *key, uint32_t keyLength,
                                       int32_t *count);
  int32_t(HOST_THISCALL *getArrayString)(HostDocument *self, const char *key, uint32_t keyLength,
                                         uint32_t index, const char *subKey,
                                         uint32_t subKeyLength, char *buffer, uint32_t size,
                                         uint32_t *needed);
  int32_t(HOST_THISCALL *replaceString)(HostDocument *self, const char *key, uint32_t keyLength,
                                        const char *value, uint32_t valueLength);
  int32_t(HOST_THISCALL *setString)(HostDocument *self, const char *key, uint32_t keyLength,
                                    const char *value, uint32_t valueLength);
  int32_t(HOST_THISCALL *remove)(HostDocument *self, const char *key, uint32_t keyLength);
} HostDocumentTable;

struct HostDocument {
  const HostDocumentTable *table;
};

static int failures = 0;

#define EXPECT_EQ_INT(expected, actual)                                                   \
  do {                                                                                    \
    long long e_ = (long long)(expected), a_ = (long long)(actual);                       \
    if (e_ != a_) {                                                                       \
      fprintf(stderr, "%s:%d: expected %lld, got %lld (%s)\n", __FILE__, __LINE__, e_, a_, \
              #actual);                                                                   \
      failures++;                                                                         \
    }                                                                                     \
  } while (0)

#define EXPECT_TEXT(expected, data, length)                                               \
  do {                                                                                    \
    if (strlen(expected) != (length) || memcmp((expected), (data), (length)) != 0) {      \
      fprintf(stderr, "%s:%d: text differs from %s\n", __FILE__, __LINE__, (expected));   \
      failures++;                                                                         \
    }                                                                                     \
  } while (0)

static void DocumentSlots(IPalvex *engine) {
  IJSONParser *parser = NULL;
  HostDocument *doc;
  uint8_t text[256];
  char value[64];
  uint32_t needed = 0;
  int32_t count = -1;
  const char *json = "{\"list\":[{\"name\":\"a\"},{\"name\":\"bc\"}],\"Model\":\"X1\"}";

  EXPECT_EQ_INT(1, GetJOSNParser(engine, PALVEX_DOCUMENT_SCRATCH, &parser));
  doc = (HostDocument *)parser;

  EXPECT_EQ_INT(1, doc->table->parse(doc, (const uint8_t *)json, (uint32_t)strlen(json)));
  EXPECT_EQ_INT(PALVEX_ERROR_BUFFER_TOO_SMALL, doc->table->serialize(doc, NULL, 0, &needed));
  EXPECT_EQ_INT(1, doc->table->serialize(doc, text, needed, &needed));
  EXPECT_TEXT("{\"Model\":\"X1\",\"list\":[{\"name\":\"a\"},{\"name\":\"bc\"}]}", text, needed);

  EXPECT_EQ_INT(1, doc->table->getString(doc, "Model", 1, value, sizeof value, &needed));
  EXPECT_EQ_INT(3, needed);
  EXPECT_TEXT("X1", value, strlen(value));

  EXPECT_EQ_INT(1, doc->table->getArraySize(doc, "list", 4, &count));
  EXPECT_EQ_INT(2, count);
  EXPECT_EQ_INT(1, doc->table->getArrayString(doc, "list", 4, 1, "name", 4, value, sizeof value,
                                              &needed));
  EXPECT_EQ_INT(3, needed);
  EXPECT_TEXT("bc", value, needed - 1);

  EXPECT_EQ_INT(1, doc->table->replaceString(doc, "Model", 5, "Y2", 2));
  EXPECT_EQ_INT(1, doc->table->setString(doc, "a/b", 3, "c", 1));
  EXPECT_EQ_INT(PALVEX_ERROR_INVALID_ARGUMENT, doc->table->setString(doc, "a/b", 3, "d", 1));
  EXPECT_EQ_INT(1, doc->table->remove(doc, "list", 4));
  EXPECT_EQ_INT(1, doc->table->serialize(doc, text, sizeof text, &needed));
  EXPECT_TEXT("{\"Model\":\"Y2\",\"a\":{\"b\":\"c\"}}", text, needed);

  doc->table->clear(doc);
  EXPECT_EQ_INT(PALVEX_ERROR_NO_DATA, doc->table->serialize(doc, text, sizeof text, &needed));
}

static void DefaultDocuments(IPalvex *engine) {
  IJSONParser *parser = NULL;
  HostDocument *doc;
  uint8_t text[128];
  uint32_t needed = 0;

  EXPECT_EQ_INT(0, IsLoad(engine));
  EXPECT_EQ_INT(1, GetJOSNParser(engine, PALVEX_DOCUMENT_DEVICE, &parser));
  doc = (HostDocument *)parser;
  EXPECT_EQ_INT(1, doc->table->serialize(doc, text, sizeof text, &needed));
  EXPECT_TEXT("{\"FormatName\":\"QK-Form\",\"Rev\":\"1\"}", text, needed);
  EXPECT_EQ_INT(0, IsLoad(engine));
  EXPECT_EQ_INT(PALVEX_ERROR_UNSUPPORTED, GetJOSNParser(engine, 3, &parser));
}

static void NullHandles(void) {
  IPalvex *none = NULL;
  uint32_t size = 0;
  EXPECT_EQ_INT(PALVEX_NO_ENGINE_COMMAND, GetCommand(NULL, 0, 0, NULL, 0, NULL, &size));
  EXPECT_EQ_INT(0, IsLoad(NULL));
  EXPECT_EQ_INT(PALVEX_ERROR_NO_ENGINE, Load(NULL, 0));
  Unload(NULL);
  Finalize(NULL);
  Finalize(&none);
}

/* ---- a port object in front of the scripted printer, same table layout ---- */

typedef struct PrinterPort {
  HostPort base; /* first, so that the port's address is the HostPort's */
  ScriptedPrinter printer;
} PrinterPort;

static uint32_t HOST_THISCALL PrinterPortRead(HostPort *self, uint8_t *buffer, uint32_t size,
                                              uint32_t *count, uint32_t timeoutMs) {
  PrinterPort *port = (PrinterPort *)self;
  (void)timeoutMs;
  self->portCalls++;
  *count = (uint32_t)PrinterRead(&port->printer, buffer, size);
  return *count > 0 ? 0u : 0x80000003u;
}
static uint32_t HOST_THISCALL PrinterPortWrite(HostPort *self, const uint8_t *bytes,
                                               uint32_t count, uint32_t *written,
                                               uint32_t timeoutMs) {
  PrinterPort *port = (PrinterPort *)self;
  (void)timeoutMs;
  self->portCalls++;
  PrinterWrite(&port->printer, bytes, count);
  *written = count;
  return 0;
}

static const HostPortTable kPrinterPortTable = {PortDeletingDestructor, PrinterPortRead,
                                                PrinterPortWrite,       PortPrepareSend,
                                                PortBeginTransfer,      PortEndTransfer};

/* A whole session against the scripted printer: load (both answer forms), values, a
 * change document written back, and the block operations. */
static void PrinterSession(void) {
  static const char kInfo[] =
      "{\"Cutter\":\"Full\",\"FormatName\":\"QK-Form\",\"Printer\":{\"Model\":\"PX-80\"},"
      "\"Rev\":\"1\"}";
  static const uint8_t kBlock[] = {0x00, 0x01, 0xFE, 0xFF, 0x41};
  PrinterPort port;
  IPalvex *engine;
  char value[16];
  uint8_t block[16];
  uint32_t length = 0;
  int32_t count = -1;
  IJSONParser *info = NULL;

  memset(&port, 0, sizeof port);
  port.base.table = &kPrinterPortTable;
  PrinterInit(&port.printer, kInfo);
  engine = Initialize((IPort *)&port);

  EXPECT_EQ_INT(1, Load(engine, 0)); /* two blocks with an ACK between them */
  EXPECT_EQ_INT(1, port.printer.acks);
  EXPECT_EQ_INT(1, IsLoad(engine));
  EXPECT_EQ_INT(1, Load(engine, 1)); /* the length-prefixed form */
  EXPECT_EQ_INT(1, port.printer.lastInfoParameter);
  EXPECT_EQ_INT(1, GetValueLength(engine, "Printer/Model", 13, &length));
  EXPECT_EQ_INT(6, length);
  EXPECT_EQ_INT(1, GetValue(engine, "Printer/Model", 13, value, sizeof value));
  EXPECT_TEXT("PX-80", value, strlen(value));

  EXPECT_EQ_INT(1, SetValue(engine, "Cutter", 6, "Partial", 7, PALVEX_DOCUMENT_CHANGE));
  EXPECT_EQ_INT(1, SetDeviceInfo(engine, PALVEX_DOCUMENT_CHANGE));
  EXPECT_TEXT("{\"Cutter\":\"Partial\",\"FormatName\":\"QK-Form\",\"Rev\":\"1\"}",
              port.printer.written, strlen(port.printer.written));

  EXPECT_EQ_INT(1, SetBlockData(engine, "Logo", 4, "Img1", 4, kBlock, sizeof kBlock, 0));
  EXPECT_EQ_INT(1, GetBlockData(engine, "Logo", 4, "Img1", 4, block, sizeof block, &length, 0));
  EXPECT_EQ_INT(1, port.printer.lastBlockForm); /* hexadecimal text, decoded */
  EXPECT_EQ_INT(sizeof kBlock, length);
  EXPECT_EQ_INT(0, memcmp(block, kBlock, sizeof kBlock));
  EXPECT_EQ_INT(1, GetBlockData(engine, "Logo", 4, "Img1", 4, block, sizeof block, &length, 1));
  EXPECT_EQ_INT(0, port.printer.lastBlockForm); /* plain bytes */
  EXPECT_EQ_INT(0, memcmp(block, kBlock, sizeof kBlock));
  EXPECT_EQ_INT(1, GetBlockDataInfo(engine, &info));
  if (info != NULL) {
    HostDocument *doc = (HostDocument *)info;
    EXPECT_EQ_INT(1, doc->table->getArraySize(doc, "Blocks", 6, &count));
    EXPECT_EQ_INT(1, count);
  }
  EXPECT_EQ_INT(1, DeleteBlockData(engine, "Logo", 4, "Img1", 4));
  EXPECT_EQ_INT(PALVEX_ERROR_WRITE_REFUSED, DeleteBlockData(engine, "Logo", 4, "Img1", 4));

  Finalize(&engine);
  EXPECT_EQ_INT(0, port.base.destructorCalls);
  EXPECT_EQ_INT(0, port.printer.unknownBytes);
  EXPECT_EQ_INT(0, port.printer.overflows);
}

int main(void) {
  HostPort port = {&kPortTable, 0, 0};
  IPalvex *engine = Initialize((IPort *)&port);
  int dummy = 0;

  if (engine == NULL) {
    fprintf(stderr, "Initialize returned null\n");
    return 1;
  }
  NullHandles();
  EXPECT_EQ_INT(PALVEX_ERROR_NO_ENGINE, RegisterCallback(engine, NULL, &dummy));
  DefaultDocuments(engine);
  DocumentSlots(engine);

  Finalize(&engine);
  EXPECT_EQ_INT(0, engine == NULL ? 0 : 1);
  EXPECT_EQ_INT(0, port.destructorCalls);

  PrinterSession();

  if (failures != 0) {
    fprintf(stderr, "%d failed\n", failures);
    return 1;
  }
  printf("c host session: all checks passed\n");
  return 0;
}
