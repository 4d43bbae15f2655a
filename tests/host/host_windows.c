/* A foreign 32-bit Windows host in plain C. It uses none of the library's headers: it
 * declares the interface itself, as a host built by another compiler would, loads
 * palvex.dll with LoadLibrary, resolves the exports by ordinal, implements the port object
 * as a hand-built table of thiscall functions in slot order, and runs a whole session
 * against a scripted printer.
 *
 * Every export is called through CallChecked, which pushes 32-bit argument slots and
 * measures the stack pointer around the call: a stdcall export must remove exactly its
 * arguments; so must the documents' thiscall members (DocumentStack). 8-bit arguments are
 * passed with garbage in the upper 24 bits of their slot; only the low byte may count. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "host_checks.h"
#include "scripted_printer.h"

/* Member functions of the port and document tables: object pointer in ECX, the rest on
 * the stack, removed by the callee. GCC honours the attribute on plain C functions and
 * only remarks under -Wpedantic that they are no class methods. */
#define THISCALL __attribute__((thiscall))
#pragma GCC diagnostic ignored "-Wattributes"

/* ---- calling an export: push the slots, call, compare ESP ---- */

/* Calls `function` with `count` 32-bit argument slots pushed and `self` in ECX (the
 * object pointer of a thiscall member; ignored by stdcall functions). Stores in
 * *stackDelta how far the stack pointer after the call lies from where it was before the
 * slots were pushed (0 when the callee removed exactly its arguments) and restores it in
 * any case. */
typedef void (*AnyFunction)(void);
extern uint32_t CallChecked(AnyFunction function, const void *self, const uint32_t *slots,
                            uint32_t count, int32_t *stackDelta) __asm__("palvex_host_call");
__asm__(
    ".text\n"
    ".globl palvex_host_call\n"
    "palvex_host_call:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  pushl %ebx\n"
    "  movl 16(%ebp), %edi\n" /* slots */
    "  movl 20(%ebp), %ecx\n" /* count */
    "  movl %esp, %esi\n"     /* the stack pointer before the pushes */
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  pushl -4(%edi,%ecx,4)\n" /* last slot first */
    "  decl %ecx\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl 12(%ebp), %ecx\n" /* self */
    "  call *8(%ebp)\n"
    "  movl %esp, %ecx\n"
    "  subl %esi, %ecx\n"
    "  movl %esi, %esp\n"
    "  movl 24(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  popl %ebx\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebp\n"
    "  ret\n");

static int calls = 0;

#define SLOT(value) ((uint32_t)(uintptr_t)(value))

/* ---- the exports, by ordinal ---- */

enum {
  ORD_INITIALIZE = 2,
  ORD_FINALIZE,
  ORD_REGISTER_CALLBACK,
  ORD_UNREGISTER_CALLBACK,
  ORD_LOAD,
  ORD_IS_LOAD,
  ORD_GET_VALUE_LENGTH,
  ORD_GET_VALUE,
  ORD_MODE_IN,
  ORD_MODE_OUT,
  ORD_SET_VALUE,
  ORD_SET_DEVICE_INFO,
  ORD_SET_BLOCK_DATA,
  ORD_GET_BLOCK_DATA,
  ORD_DELETE_BLOCK_DATA,
  ORD_GET_BLOCK_DATA_INFO,
  ORD_GET_COMMAND,
  ORD_GET_JOSN_PARSER,
  ORD_UNLOAD,
  ORD_END
};

typedef struct Export {
  const char *name;
  uint32_t slots; /* argument slots it removes from the stack */
} Export;

static const Export kExports[ORD_END] = {
    [ORD_INITIALIZE] = {"Initialize", 1},
    [ORD_FINALIZE] = {"Finalize", 1},
    [ORD_REGISTER_CALLBACK] = {"RegisterCallback", 3},
    [ORD_UNREGISTER_CALLBACK] = {"UnregisterCallback", 1},
    [ORD_LOAD] = {"Load", 2},
    [ORD_IS_LOAD] = {"IsLoad", 1},
    [ORD_GET_VALUE_LENGTH] = {"GetValueLength", 4},
    [ORD_GET_VALUE] = {"GetValue", 5},
    [ORD_MODE_IN] = {"ModeIn", 1},
    [ORD_MODE_OUT] = {"ModeOut", 1},
    [ORD_SET_VALUE] = {"SetValue", 6},
    [ORD_SET_DEVICE_INFO] = {"SetDeviceInfo", 2},
    [ORD_SET_BLOCK_DATA] = {"SetBlockData", 8},
    [ORD_GET_BLOCK_DATA] = {"GetBlockData", 9},
    [ORD_DELETE_BLOCK_DATA] = {"DeleteBlockData", 5},
    [ORD_GET_BLOCK_DATA_INFO] = {"GetBlockDataInfo", 2},
    [ORD_GET_COMMAND] = {"GetCommand", 7},
    [ORD_GET_JOSN_PARSER] = {"GetJOSNParser", 3},
    [ORD_UNLOAD] = {"Unload", 1},
};

static FARPROC exports[ORD_END];

/* Calls the export at `ordinal` with its slots; checks the count and the stack. */
static uint32_t Call(int ordinal, uint32_t count, const uint32_t *slots) {
  int32_t delta = 0x7FFFFFFF;
  uint32_t result;
  CHECK_EQ(kExports[ordinal].slots, count);
  if (exports[ordinal] == NULL) {
    failures++;
    return 0xDEADBEEFu;
  }
  result = CallChecked((AnyFunction)exports[ordinal], NULL, slots, count, &delta);
  calls++;
  if (delta != 0) {
    fprintf(stderr, "%s left the stack pointer %d bytes off\n", kExports[ordinal].name, (int)delta);
    failures++;
  }
  return result;
}

#define CALL(ordinal, ...)                                            \
  Call(ordinal, sizeof((uint32_t[]){__VA_ARGS__}) / sizeof(uint32_t), \
       (const uint32_t[]){__VA_ARGS__})
/* A result code is the whole register; a truth value only its low byte. */
#define CALL_CODE(ordinal, ...) ((int32_t)CALL(ordinal, __VA_ARGS__))
#define CALL_BOOL(ordinal, ...) ((int)(CALL(ordinal, __VA_ARGS__) & 0xFFu))

/* Garbage for the upper 24 bits of an 8-bit argument's slot. */
#define BYTE_SLOT(value, garbage) (((uint32_t)(garbage)&0xFFFFFF00u) | (uint8_t)(value))

/* ---- the port object: slot 0 the one-entry deleting destructor, then 1 to 5 ---- */

#define PORT_MAGIC 0x504F5254u

typedef struct HostPort HostPort;
typedef struct HostPortTable {
  void *(THISCALL *deletingDestructor)(HostPort *self, uint32_t flags);
  uint32_t(THISCALL *read)(HostPort *self, uint8_t *buffer, uint32_t size, uint32_t *count,
                           uint32_t timeoutMs);
  uint32_t(THISCALL *write)(HostPort *self, const uint8_t *bytes, uint32_t count, uint32_t *written,
                            uint32_t timeoutMs);
  uint32_t(THISCALL *prepareSend)(HostPort *self);
  uint32_t(THISCALL *beginTransfer)(HostPort *self);
  uint32_t(THISCALL *endTransfer)(HostPort *self);
} HostPortTable;

struct HostPort {
  const HostPortTable *table;
  uint32_t magic; /* proves that the object pointer arrived where thiscall puts it */
  ScriptedPrinter printer;
  int destructorCalls, reads, writes, prepares, begins, ends, badSelf, badTimeouts;
};

static void CheckSelf(HostPort *self, uint32_t timeoutMs, int hasTimeout) {
  if (self->magic != PORT_MAGIC) self->badSelf++;
  if (hasTimeout && timeoutMs != 100) self->badTimeouts++;
}

static void *THISCALL PortDeletingDestructor(HostPort *self, uint32_t flags) {
  (void)flags;
  self->destructorCalls++;
  return self;
}

static uint32_t THISCALL PortRead(HostPort *self, uint8_t *buffer, uint32_t size, uint32_t *count,
                                  uint32_t timeoutMs) {
  CheckSelf(self, timeoutMs, 1);
  self->reads++;
  *count = (uint32_t)PrinterRead(&self->printer, buffer, size);
  return *count > 0 ? 0u : 0x80000003u; /* nothing has come yet */
}

static uint32_t THISCALL PortWrite(HostPort *self, const uint8_t *bytes, uint32_t count,
                                   uint32_t *written, uint32_t timeoutMs) {
  CheckSelf(self, timeoutMs, 1);
  self->writes++;
  PrinterWrite(&self->printer, bytes, count);
  *written = count;
  return 0;
}

static uint32_t THISCALL PortPrepareSend(HostPort *self) {
  CheckSelf(self, 0, 0);
  self->prepares++;
  return 0;
}

static uint32_t THISCALL PortBeginTransfer(HostPort *self) {
  CheckSelf(self, 0, 0);
  self->begins++;
  return 0;
}

static uint32_t THISCALL PortEndTransfer(HostPort *self) {
  CheckSelf(self, 0, 0);
  self->ends++;
  return 0;
}

static const HostPortTable kPortTable = {
    PortDeletingDestructor, PortRead,          PortWrite,
    PortPrepareSend,        PortBeginTransfer, PortEndTransfer};

/* ---- a document as the host sees it: slots 0 to 9 ---- */

typedef struct HostDocument HostDocument;
typedef struct HostDocumentTable {
  void *(THISCALL *deletingDestructor)(HostDocument *self, uint32_t flags);
  void(THISCALL *clear)(HostDocument *self);
  int32_t(THISCALL *parse)(HostDocument *self, const uint8_t *data, uint32_t length);
  int32_t(THISCALL *serialize)(HostDocument *self, uint8_t *buffer, uint32_t size,
                               uint32_t *needed);
  int32_t(THISCALL *getString)(HostDocument *self, const char *key, uint32_t keyLength,
                               char *buffer, uint32_t size, uint32_t *needed);
  int32_t(THISCALL *getArraySize)(HostDocument *self, const char *key, uint32_t keyLength,
                                  int32_t *count);
  int32_t(THISCALL *getArrayString)(HostDocument *self, const char *key, uint32_t keyLength,
                                    uint32_t index, const char *subKey, uint32_t subKeyLength,
                                    char *buffer, uint32_t size, uint32_t *needed);
  int32_t(THISCALL *replaceString)(HostDocument *self, const char *key, uint32_t keyLength,
                                   const char *value, uint32_t valueLength);
  int32_t(THISCALL *setString)(HostDocument *self, const char *key, uint32_t keyLength,
                               const char *value, uint32_t valueLength);
  int32_t(THISCALL *remove)(HostDocument *self, const char *key, uint32_t keyLength);
} HostDocumentTable;

struct HostDocument {
  const HostDocumentTable *table;
};

/* The document's compact text, zero terminated, in `text` (of `size` bytes). */
static int32_t DocumentText(HostDocument *doc, char *text, uint32_t size) {
  uint32_t needed = 0;
  memset(text, 0, size);
  return doc->table->serialize(doc, (uint8_t *)text, size - 1, &needed);
}

/* ---- the session ---- */

static const char kDeviceInfo[] =
    "{\"Cutter\":\"Full\",\"FormatName\":\"QK-Form\",\"Printer\":{\"Model\":\"PX-80\","
    "\"Serial\":\"A1B2C3\"},\"Rev\":\"1\"}";

static void ResolveExports(HMODULE library) {
  int ordinal;
  for (ordinal = ORD_INITIALIZE; ordinal < ORD_END; ordinal++) {
    FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
    FARPROC byName = GetProcAddress(library, kExports[ordinal].name);
    if (byOrdinal == NULL || byOrdinal != byName) {
      fprintf(stderr, "ordinal %d and name %s differ\n", ordinal, kExports[ordinal].name);
      failures++;
    }
    exports[ordinal] = byOrdinal;
  }
  /* Nothing around the range, and no decorated names. */
  CHECK(GetProcAddress(library, MAKEINTRESOURCEA(1)) == NULL);
  CHECK(GetProcAddress(library, MAKEINTRESOURCEA(21)) == NULL);
  CHECK(GetProcAddress(library, "Initialize@4") == NULL);
  CHECK(GetProcAddress(library, "_Initialize@4") == NULL);
}

static void NullHandles(void) {
  uint32_t size = 0;
  void *none = NULL;
  CHECK_EQ(0, CALL_CODE(ORD_GET_COMMAND, 0, BYTE_SLOT(0, 0xFFFFFF00u), 0, 0, 0, 0, SLOT(&size)));
  CHECK_EQ(0, CALL_BOOL(ORD_IS_LOAD, 0));
  CHECK_EQ(-9998, CALL_CODE(ORD_LOAD, 0, BYTE_SLOT(1, 0xABCDEF00u)));
  CHECK_EQ(-9998, CALL_CODE(ORD_MODE_IN, 0));
  CHECK_EQ(-9998, CALL_CODE(ORD_UNREGISTER_CALLBACK, 0));
  CALL(ORD_UNLOAD, 0);
  CALL(ORD_FINALIZE, 0);
  CALL(ORD_FINALIZE, SLOT(&none));
}

static void LoadBothForms(void *engine, HostPort *port) {
  ScriptedPrinter *printer = &port->printer;

  /* Low byte 0: the standard form, answered in two blocks with an ACK between them. */
  CHECK_EQ(1, CALL_CODE(ORD_LOAD, SLOT(engine), BYTE_SLOT(0, 0xFFFFFF00u)));
  CHECK_EQ(0, printer->lastInfoParameter);
  CHECK_EQ(1, printer->acks);
  CHECK_EQ(1, printer->resets);
  CHECK_EQ(1, printer->modeIns);
  CHECK_EQ(1, printer->modeOuts);
  CHECK_EQ(1, port->begins);
  CHECK_EQ(1, port->ends);
  CHECK_EQ(1, CALL_BOOL(ORD_IS_LOAD, SLOT(engine)));

  /* Low byte 1 under garbage: the length-prefixed form. */
  CHECK_EQ(1, CALL_CODE(ORD_LOAD, SLOT(engine), BYTE_SLOT(1, 0x5A5A5A00u)));
  CHECK_EQ(1, printer->lastInfoParameter);
  CHECK_EQ(1, printer->acks);
  CHECK_EQ(2, printer->infoRequests);
  CHECK_EQ(2, port->ends);
  CHECK_EQ(1, CALL_BOOL(ORD_IS_LOAD, SLOT(engine)));
  /* A bare 0x100 is not 1: only the low byte counts. */
  CHECK_EQ(1, CALL_CODE(ORD_LOAD, SLOT(engine), 0x100u));
  CHECK_EQ(0, printer->lastInfoParameter);
}

static void Values(void *engine, HostPort *port) {
  static const char kKey[] = "Printer/Model/ignored"; /* only the first 13 bytes count */
  HostDocument *doc = NULL;
  uint32_t length = 0;
  char value[16], text[256];

  CHECK_EQ(1, CALL_CODE(ORD_GET_VALUE_LENGTH, SLOT(engine), SLOT(kKey), 13, SLOT(&length)));
  CHECK_EQ(6, length);
  memset(value, 'x', sizeof value);
  CHECK_EQ(1, CALL_CODE(ORD_GET_VALUE, SLOT(engine), SLOT(kKey), 13, SLOT(value), sizeof value));
  CHECK_TEXT("PX-80", value);
  CHECK_EQ(-5001, CALL_CODE(ORD_GET_VALUE, SLOT(engine), SLOT(kKey), 13, SLOT(value), 5));
  CHECK_EQ(-9995, CALL_CODE(ORD_GET_VALUE_LENGTH, SLOT(engine), SLOT("Nothing"), 7, SLOT(&length)));

  /* The device document changes in place. */
  CHECK_EQ(1, CALL_CODE(ORD_SET_VALUE, SLOT(engine), SLOT(kKey), 13, SLOT("PX-90"), 5, 0));
  CHECK_EQ(1, CALL_CODE(ORD_GET_VALUE, SLOT(engine), SLOT(kKey), 13, SLOT(value), sizeof value));
  CHECK_TEXT("PX-90", value);

  /* A change document is sent as its JSON text, and is gone afterwards. */
  CHECK_EQ(1, CALL_CODE(ORD_SET_VALUE, SLOT(engine), SLOT("Cutter"), 6, SLOT("Partial"), 7, 1));
  CHECK_EQ(1, CALL_CODE(ORD_SET_DEVICE_INFO, SLOT(engine), 1));
  CHECK_TEXT("{\"Cutter\":\"Partial\",\"FormatName\":\"QK-Form\",\"Rev\":\"1\"}",
             port->printer.written);
  CHECK_EQ(1, CALL_CODE(ORD_GET_JOSN_PARSER, SLOT(engine), 1, SLOT(&doc)));
  CHECK(doc != NULL);
  if (doc != NULL) {
    CHECK_EQ(1, DocumentText(doc, text, sizeof text));
    CHECK_TEXT("{\"FormatName\":\"QK-Form\",\"Rev\":\"1\"}", text);
  }
  CHECK_EQ(-5000, CALL_CODE(ORD_SET_DEVICE_INFO, SLOT(engine), 2));
  CHECK_EQ(1, port->printer.infoWrites);
}

static void DocumentSlots(void *engine) {
  static const char kJson[] = "{\"list\":[{\"name\":\"a\"},{\"name\":\"bc\"}],\"Model\":\"X1\"}";
  HostDocument *doc = NULL, *device = NULL;
  char text[256], value[32];
  uint32_t needed = 0;
  int32_t count = -1;

  CHECK_EQ(1, CALL_CODE(ORD_GET_JOSN_PARSER, SLOT(engine), 0, SLOT(&device)));
  CHECK(device != NULL);
  if (device != NULL) {
    CHECK_EQ(1, DocumentText(device, text, sizeof text));
    CHECK(strstr(text, "\"Model\":\"PX-90\"") != NULL);
  }

  CHECK_EQ(-9999, CALL_CODE(ORD_GET_JOSN_PARSER, SLOT(engine), 3, SLOT(&doc)));
  CHECK_EQ(1, CALL_CODE(ORD_GET_JOSN_PARSER, SLOT(engine), 2, SLOT(&doc)));
  CHECK(doc != NULL);
  if (doc == NULL) return;

  CHECK_EQ(1, doc->table->parse(doc, (const uint8_t *)kJson, (uint32_t)strlen(kJson)));
  CHECK_EQ(-5001, doc->table->serialize(doc, NULL, 0, &needed));
  CHECK_EQ(strlen(kJson), needed);
  CHECK_EQ(1, DocumentText(doc, text, sizeof text));
  CHECK_TEXT("{\"Model\":\"X1\",\"list\":[{\"name\":\"a\"},{\"name\":\"bc\"}]}", text);

  CHECK_EQ(1, doc->table->getString(doc, "Model", 5, value, sizeof value, &needed));
  CHECK_EQ(3, needed);
  CHECK_TEXT("X1", value);
  CHECK_EQ(1, doc->table->getArraySize(doc, "list", 4, &count));
  CHECK_EQ(2, count);
  memset(value, 0, sizeof value);
  CHECK_EQ(1,
           doc->table->getArrayString(doc, "list", 4, 1, "name", 4, value, sizeof value, &needed));
  CHECK_EQ(3, needed);
  CHECK_TEXT("bc", value);
  CHECK_EQ(1, doc->table->replaceString(doc, "Model", 5, "Y2", 2));
  CHECK_EQ(1, doc->table->setString(doc, "a/b", 3, "c", 1));
  CHECK_EQ(-5000, doc->table->setString(doc, "a/b", 3, "d", 1));
  CHECK_EQ(1, doc->table->remove(doc, "list", 4));
  CHECK_EQ(1, DocumentText(doc, text, sizeof text));
  CHECK_TEXT("{\"Model\":\"Y2\",\"a\":{\"b\":\"c\"}}", text);
  doc->table->clear(doc);
  CHECK_EQ(-6000, doc->table->serialize(doc, (uint8_t *)text, sizeof text, &needed));
}

/* Each document slot from 1 to 9 called once through CallChecked, object pointer in ECX:
 * every member removes exactly its stack arguments. */
static void DocumentStack(void *engine) {
  static const char kJson[] = "{\"k\":\"v\",\"list\":[{\"s\":\"t\"}]}";
  HostDocument *doc = NULL;
  char buffer[64];
  uint32_t needed = 0;
  int32_t count = 0;
  struct {
    AnyFunction function;
    uint32_t count;
    uint32_t slots[8];
    int32_t expected;
  } calls[8];
  int i, n = 0;

  CHECK_EQ(1, CALL_CODE(ORD_GET_JOSN_PARSER, SLOT(engine), 2, SLOT(&doc)));
  if (doc == NULL) return;
#define MEMBER(name, expected_, ...)                   \
  do {                                                 \
    const uint32_t slots_[] = {__VA_ARGS__};           \
    calls[n].function = (AnyFunction)doc->table->name; \
    calls[n].count = sizeof slots_ / sizeof slots_[0]; \
    memcpy(calls[n].slots, slots_, sizeof slots_);     \
    calls[n].expected = (expected_);                   \
    n++;                                               \
  } while (0)
  MEMBER(parse, 1, SLOT(kJson), (uint32_t)strlen(kJson));
  MEMBER(serialize, 1, SLOT(buffer), sizeof buffer, SLOT(&needed));
  MEMBER(getString, 1, SLOT("k"), 1, SLOT(buffer), sizeof buffer, SLOT(&needed));
  MEMBER(getArraySize, 1, SLOT("list"), 4, SLOT(&count));
  MEMBER(getArrayString, 1, SLOT("list"), 4, 0, SLOT("s"), 1, SLOT(buffer), sizeof buffer,
         SLOT(&needed));
  MEMBER(replaceString, 1, SLOT("k"), 1, SLOT("w"), 1);
  MEMBER(setString, 1, SLOT("n"), 1, SLOT("x"), 1);
  MEMBER(remove, 1, SLOT("n"), 1);
#undef MEMBER
  for (i = 0; i < n; i++) {
    int32_t delta = 0x7FFFFFFF;
    int32_t result =
        (int32_t)CallChecked(calls[i].function, doc, calls[i].slots, calls[i].count, &delta);
    CHECK_EQ(calls[i].expected, result);
    if (delta != 0) {
      fprintf(stderr, "document slot %d left the stack pointer %d bytes off\n", i + 2, (int)delta);
      failures++;
    }
  }
  { /* slot 1, Clear: no stack arguments */
    int32_t delta = 0x7FFFFFFF;
    CallChecked((AnyFunction)doc->table->clear, doc, NULL, 0, &delta);
    CHECK_EQ(0, delta);
    CHECK_EQ(-6000, doc->table->serialize(doc, (uint8_t *)buffer, sizeof buffer, &needed));
  }
}

static void Blocks(void *engine, HostPort *port) {
  static const uint8_t kBlock[] = {0x00, 0x01, 0xFE, 0xFF, 0x41};
  ScriptedPrinter *printer = &port->printer;
  const PrinterBlock *stored;
  HostDocument *info = NULL;
  uint8_t buffer[16];
  uint32_t length = 0;
  int32_t count = -1;
  char value[32];

  CHECK_EQ(1, CALL_CODE(ORD_SET_BLOCK_DATA, SLOT(engine), SLOT("Logo"), 4, SLOT("Img1"), 4,
                        SLOT(kBlock), sizeof kBlock, 0));
  stored = PrinterFindBlock(printer, "Logo", "Img1");
  CHECK(stored != NULL && stored->length == sizeof kBlock &&
        memcmp(stored->data, kBlock, sizeof kBlock) == 0);

  /* raw: low byte 1 under garbage asks for plain bytes. */
  memset(buffer, 0xEE, sizeof buffer);
  CHECK_EQ(1, CALL_CODE(ORD_GET_BLOCK_DATA, SLOT(engine), SLOT("Logo"), 4, SLOT("Img1"), 4,
                        SLOT(buffer), sizeof buffer, SLOT(&length), BYTE_SLOT(1, 0x00000100u)));
  CHECK_EQ(0, printer->lastBlockForm);
  CHECK_EQ(sizeof kBlock, length);
  CHECK(memcmp(buffer, kBlock, sizeof kBlock) == 0 && buffer[sizeof kBlock] == 0);

  /* Low byte 0 under garbage asks for hexadecimal text, which the engine decodes. */
  memset(buffer, 0xEE, sizeof buffer);
  length = 0;
  CHECK_EQ(1, CALL_CODE(ORD_GET_BLOCK_DATA, SLOT(engine), SLOT("Logo"), 4, SLOT("Img1"), 4,
                        SLOT(buffer), sizeof buffer, SLOT(&length), BYTE_SLOT(0, 0xFFFFFF00u)));
  CHECK_EQ(1, printer->lastBlockForm);
  CHECK_EQ(sizeof kBlock, length);
  CHECK(memcmp(buffer, kBlock, sizeof kBlock) == 0 && buffer[sizeof kBlock] == 0);

  CHECK_EQ(-5001, CALL_CODE(ORD_GET_BLOCK_DATA, SLOT(engine), SLOT("Logo"), 4, SLOT("Img1"), 4,
                            SLOT(buffer), 4, SLOT(&length), 1));
  CHECK_EQ(sizeof kBlock, length);

  CHECK_EQ(1, CALL_CODE(ORD_GET_BLOCK_DATA_INFO, SLOT(engine), SLOT(&info)));
  CHECK(info != NULL);
  if (info != NULL) {
    uint32_t needed = 0;
    CHECK_EQ(1, info->table->getArraySize(info, "Blocks", 6, &count));
    CHECK_EQ(1, count);
    memset(value, 0, sizeof value);
    CHECK_EQ(1, info->table->getArrayString(info, "Blocks", 6, 0, "Name", 4, value, sizeof value,
                                            &needed));
    CHECK_TEXT("Img1", value);
  }

  CHECK_EQ(1, CALL_CODE(ORD_DELETE_BLOCK_DATA, SLOT(engine), SLOT("Logo"), 4, SLOT("Img1"), 4));
  CHECK(PrinterFindBlock(printer, "Logo", "Img1") == NULL);
  CHECK_EQ(-5003, CALL_CODE(ORD_DELETE_BLOCK_DATA, SLOT(engine), SLOT("Logo"), 4, SLOT("Img1"), 4));
  CHECK_EQ(-5000, CALL_CODE(ORD_SET_BLOCK_DATA, SLOT(engine), SLOT("Logo"), 0, SLOT("Img1"), 4,
                            SLOT(kBlock), sizeof kBlock, 0));
}

static void Commands(void *engine) {
  static const uint8_t kModeOut[] = {0x10, 0x14, 0x06, 0x01, 0x01, 0x01,
                                     0x03, 0x14, 0x01, 0x06, 0x02, 0x08};
  static const uint8_t kBlockCommand[] = {0x1D, 0x38, 0x49, 0x0A, 0x00, 0x00, 0x00, 0x33, 0x00,
                                          0x05, 0x41, 0x42, 0x01, 0x00, 0x00, 0x00, 0xCC};
  static const uint8_t kData = 0xCC;
  /* BlockCommandParams: six 32-bit fields. */
  const uint32_t params[6] = {SLOT("A"), 1, SLOT("B"), 1, SLOT(&kData), 1};
  uint8_t buffer[32];
  uint32_t size = 0;

  /* kind 1 under garbage: the setting-mode exit command; first a size query. */
  CHECK_EQ(-5001, CALL_CODE(ORD_GET_COMMAND, SLOT(engine), BYTE_SLOT(1, 0xFFFFFF00u),
                            BYTE_SLOT(0, 0x12345600u), 0, 0, 0, SLOT(&size)));
  CHECK_EQ(12, size);
  size = sizeof buffer;
  CHECK_EQ(1, CALL_CODE(ORD_GET_COMMAND, SLOT(engine), BYTE_SLOT(1, 0xFFFFFF00u),
                        BYTE_SLOT(0, 0x12345600u), 0, 0, SLOT(buffer), SLOT(&size)));
  CHECK_EQ(12, size);
  CHECK(memcmp(buffer, kModeOut, sizeof kModeOut) == 0);

  /* kind 51 and parameter 5, both under garbage. */
  size = sizeof buffer;
  CHECK_EQ(1, CALL_CODE(ORD_GET_COMMAND, SLOT(engine), BYTE_SLOT(51, 0xAB000000u),
                        BYTE_SLOT(5, 0xFFFFFF00u), SLOT(params), sizeof params, SLOT(buffer),
                        SLOT(&size)));
  CHECK_EQ(sizeof kBlockCommand, size);
  CHECK(memcmp(buffer, kBlockCommand, sizeof kBlockCommand) == 0);

  /* A kind whose low byte is not a known kind. */
  size = sizeof buffer;
  CHECK_EQ(-9999, CALL_CODE(ORD_GET_COMMAND, SLOT(engine), 0x00000102u, 0, 0, 0, SLOT(buffer),
                            SLOT(&size)));
}

static void Callbacks(void *engine) {
  static int context;
  CHECK_EQ(-9998, CALL_CODE(ORD_REGISTER_CALLBACK, SLOT(engine), 0, SLOT(&context)));
  CHECK_EQ(1, CALL_CODE(ORD_REGISTER_CALLBACK, SLOT(engine), SLOT(&Callbacks), SLOT(&context)));
  CHECK_EQ(1, CALL_CODE(ORD_UNREGISTER_CALLBACK, SLOT(engine)));
}

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "palvex.dll";
  HostPort port;
  void *engine = NULL;
  HMODULE library = LoadLibraryA(path);

  if (library == NULL) {
    fprintf(stderr, "cannot load %s (error %lu)\n", path, (unsigned long)GetLastError());
    return 1;
  }
  ResolveExports(library);
  if (failures != 0) return 1;

  memset(&port, 0, sizeof port);
  port.table = &kPortTable;
  port.magic = PORT_MAGIC;
  PrinterInit(&port.printer, kDeviceInfo);

  NullHandles();
  engine = (void *)(uintptr_t)CALL(ORD_INITIALIZE, SLOT(&port));
  CHECK(engine != NULL);
  if (engine == NULL) return 1;

  Callbacks(engine);
  CHECK_EQ(0, CALL_BOOL(ORD_IS_LOAD, SLOT(engine)));
  LoadBothForms(engine, &port);
  Values(engine, &port);
  DocumentSlots(engine);
  DocumentStack(engine);
  Blocks(engine, &port);
  Commands(engine);
  CHECK_EQ(1, CALL_CODE(ORD_MODE_IN, SLOT(engine)));
  CHECK_EQ(1, CALL_CODE(ORD_MODE_OUT, SLOT(engine)));

  CALL(ORD_UNLOAD, SLOT(engine));
  CHECK_EQ(0, CALL_BOOL(ORD_IS_LOAD, SLOT(engine)));
  CALL(ORD_FINALIZE, SLOT(&engine));
  CHECK(engine == NULL);

  /* The port object was used through its table and never destroyed. */
  CHECK_EQ(0, port.destructorCalls);
  CHECK_EQ(0, port.badSelf);
  CHECK_EQ(0, port.badTimeouts);
  CHECK(port.reads > 0 && port.writes > 0 && port.prepares == port.writes);
  CHECK_EQ(0, port.printer.unknownBytes);
  CHECK_EQ(0, port.printer.overflows);
  FreeLibrary(library);

  if (failures != 0) {
    fprintf(stderr, "%d failed\n", failures);
    return 1;
  }
  printf("windows host session: %d export calls, all checks passed\n", calls);
  return 0;
}
