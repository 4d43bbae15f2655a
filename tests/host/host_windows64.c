/* A foreign 64-bit Windows host in plain C. Like the 32-bit host it uses none of the
 * library's headers: it declares the interface itself, loads palvex.dll with LoadLibrary,
 * resolves the exports by ordinal (checked against their names), builds the port object as
 * a hand-made table of six 8-byte slots, and runs a whole session against a scripted
 * printer.
 *
 * 64-bit Windows has one calling convention, in which an argument narrower than its
 * register leaves the upper bits undefined. The host declares every integer argument 64
 * bits wide and fills the bits above the declared width with garbage: only the low 8 bits
 * of a uint8_t and the low 32 of a uint32_t may count. The port object, the keys and the
 * buffers lie above 4 GiB where the system can put them there, so that an address cut to
 * 32 bits anywhere on the way fails. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "host_checks.h"
#include "scripted_printer.h"

_Static_assert(sizeof(void *) == 8, "a 64-bit host");

/* A uint32_t argument with garbage above bit 31, a uint8_t argument with garbage above 7. */
#define U32(value) (0xA5A5A5A500000000ull | (uint32_t)(value))
#define U8(value) (0x5A5A5A5A5A5A5A00ull | (uint8_t)(value))
/* A bool result is its low byte. */
#define TRUTH(value) ((int)((value)&0xFFu))

/* ---- the exports, as this host declares them ---- */

typedef uint64_t Wide; /* an integer argument, with bits above its declared width */
typedef void *Engine;

typedef struct Exports {
  Engine (*Initialize)(void *port);
  void (*Finalize)(Engine *handle);
  int32_t (*RegisterCallback)(Engine engine, void (*callback)(void *), void *context);
  int32_t (*UnregisterCallback)(Engine engine);
  int32_t (*Load)(Engine engine, Wide extended);
  uint64_t (*IsLoad)(Engine engine);
  int32_t (*GetValueLength)(Engine engine, const char *key, Wide keyLength, uint32_t *length);
  int32_t (*GetValue)(Engine engine, const char *key, Wide keyLength, char *buffer, Wide size);
  int32_t (*ModeIn)(Engine engine);
  int32_t (*ModeOut)(Engine engine);
  int32_t (*SetValue)(Engine engine, const char *key, Wide keyLength, const char *value,
                      Wide valueLength, Wide documentKind);
  int32_t (*SetDeviceInfo)(Engine engine, Wide documentKind);
  int32_t (*SetBlockData)(Engine engine, const char *name1, Wide name1Length, const char *name2,
                          Wide name2Length, const uint8_t *data, Wide dataLength, Wide timeout);
  int32_t (*GetBlockData)(Engine engine, const char *name1, Wide name1Length, const char *name2,
                          Wide name2Length, uint8_t *buffer, Wide bufferSize, uint32_t *dataLength,
                          Wide raw);
  int32_t (*DeleteBlockData)(Engine engine, const char *name1, Wide name1Length, const char *name2,
                             Wide name2Length);
  int32_t (*GetBlockDataInfo)(Engine engine, void **info);
  int32_t (*GetCommand)(Engine engine, Wide kind, Wide parameter, const void *data, Wide dataLength,
                        uint8_t *buffer, uint32_t *size);
  int32_t (*GetJOSNParser)(Engine engine, Wide documentKind, void **parser);
  void (*Unload)(Engine engine);
} Exports;

/* Name and ordinal of each member of Exports, in member order. */
static const struct {
  const char *name;
  int ordinal;
} kExportNames[] = {
    {"Initialize", 2},    {"Finalize", 3},       {"RegisterCallback", 4}, {"UnregisterCallback", 5},
    {"Load", 6},          {"IsLoad", 7},         {"GetValueLength", 8},   {"GetValue", 9},
    {"ModeIn", 10},       {"ModeOut", 11},       {"SetValue", 12},        {"SetDeviceInfo", 13},
    {"SetBlockData", 14}, {"GetBlockData", 15},  {"DeleteBlockData", 16}, {"GetBlockDataInfo", 17},
    {"GetCommand", 18},   {"GetJOSNParser", 19}, {"Unload", 20}};
_Static_assert(sizeof(Exports) == sizeof kExportNames / sizeof kExportNames[0] * sizeof(FARPROC),
               "one name per export");

/* Fills `exports` in member order; the members' types are this host's declarations. */
static int ResolveExports(HMODULE library, Exports *exports) {
  FARPROC slots[sizeof kExportNames / sizeof kExportNames[0]];
  size_t i;
  for (i = 0; i < sizeof kExportNames / sizeof kExportNames[0]; i++) {
    FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(kExportNames[i].ordinal));
    FARPROC byName = GetProcAddress(library, kExportNames[i].name);
    if (byOrdinal == NULL || byOrdinal != byName) {
      fprintf(stderr, "ordinal %d and name %s differ\n", kExportNames[i].ordinal,
              kExportNames[i].name);
      failures++;
    }
    slots[i] = byOrdinal;
  }
  CHECK(GetProcAddress(library, MAKEINTRESOURCEA(1)) == NULL);
  CHECK(GetProcAddress(library, MAKEINTRESOURCEA(21)) == NULL);
  CHECK(GetProcAddress(library, "Initialize@4") == NULL);
  memcpy(exports, slots, sizeof slots);
  return failures == 0;
}

/* ---- the port object: slot 0 the deleting destructor, then 1 to 5 ---- */

#define PORT_MAGIC 0x504F52545F363434ull

typedef struct HostPort HostPort;
typedef struct HostPortTable {
  void *(*deletingDestructor)(HostPort *self, uint32_t flags);
  uint32_t (*read)(HostPort *self, uint8_t *buffer, uint32_t size, uint32_t *count,
                   uint32_t timeoutMs);
  uint32_t (*write)(HostPort *self, const uint8_t *bytes, uint32_t count, uint32_t *written,
                    uint32_t timeoutMs);
  uint32_t (*prepareSend)(HostPort *self);
  uint32_t (*beginTransfer)(HostPort *self);
  uint32_t (*endTransfer)(HostPort *self);
} HostPortTable;
_Static_assert(sizeof(HostPortTable) == 48, "six 8-byte slots");

struct HostPort {
  const HostPortTable *table;
  uint64_t magic; /* proves that the object pointer arrived whole */
  ScriptedPrinter printer;
  int destructorCalls, reads, writes, prepares, begins, ends, badSelf, badTimeouts;
};

static void CheckSelf(HostPort *self, uint32_t timeoutMs, int hasTimeout) {
  if (self->magic != PORT_MAGIC) self->badSelf++;
  if (hasTimeout && timeoutMs != 100) self->badTimeouts++;
}

static void *PortDeletingDestructor(HostPort *self, uint32_t flags) {
  (void)flags;
  self->destructorCalls++;
  return self;
}

static uint32_t PortRead(HostPort *self, uint8_t *buffer, uint32_t size, uint32_t *count,
                         uint32_t timeoutMs) {
  CheckSelf(self, timeoutMs, 1);
  self->reads++;
  *count = (uint32_t)PrinterRead(&self->printer, buffer, size);
  return *count > 0 ? 0u : 0x80000003u; /* nothing has come yet */
}

static uint32_t PortWrite(HostPort *self, const uint8_t *bytes, uint32_t count, uint32_t *written,
                          uint32_t timeoutMs) {
  CheckSelf(self, timeoutMs, 1);
  self->writes++;
  PrinterWrite(&self->printer, bytes, count);
  *written = count;
  return 0;
}

static uint32_t PortPrepareSend(HostPort *self) {
  CheckSelf(self, 0, 0);
  self->prepares++;
  return 0;
}

static uint32_t PortBeginTransfer(HostPort *self) {
  CheckSelf(self, 0, 0);
  self->begins++;
  return 0;
}

static uint32_t PortEndTransfer(HostPort *self) {
  CheckSelf(self, 0, 0);
  self->ends++;
  return 0;
}

static const HostPortTable kPortTable = {
    PortDeletingDestructor, PortRead,          PortWrite,
    PortPrepareSend,        PortBeginTransfer, PortEndTransfer};

/* ---- a document as the host sees it: slots 0 to 9, 8 bytes each ---- */

typedef struct HostDocument HostDocument;
typedef struct HostDocumentTable {
  void *(*deletingDestructor)(HostDocument *self, uint32_t flags);
  void (*clear)(HostDocument *self);
  int32_t (*parse)(HostDocument *self, const uint8_t *data, Wide length);
  int32_t (*serialize)(HostDocument *self, uint8_t *buffer, Wide size, uint32_t *needed);
  int32_t (*getString)(HostDocument *self, const char *key, Wide keyLength, char *buffer, Wide size,
                       uint32_t *needed);
  int32_t (*getArraySize)(HostDocument *self, const char *key, Wide keyLength, int32_t *count);
  int32_t (*getArrayString)(HostDocument *self, const char *key, Wide keyLength, Wide index,
                            const char *subKey, Wide subKeyLength, char *buffer, Wide size,
                            uint32_t *needed);
  int32_t (*replaceString)(HostDocument *self, const char *key, Wide keyLength, const char *value,
                           Wide valueLength);
  int32_t (*setString)(HostDocument *self, const char *key, Wide keyLength, const char *value,
                       Wide valueLength);
  int32_t (*remove)(HostDocument *self, const char *key, Wide keyLength);
} HostDocumentTable;
_Static_assert(sizeof(HostDocumentTable) == 80, "ten 8-byte slots");

struct HostDocument {
  const HostDocumentTable *table;
};

/* ---- memory above 4 GiB ---- */

/* What the session hands the library by address, in one block placed as high as the
 * system places memory. */
typedef struct HighMemory {
  HostPort port;
  char key[32], text[512], value[32];
  uint8_t block[16], buffer[32];
  uint32_t length, needed;
  int32_t count;
  Engine engine;
  void *doc;
} HighMemory;

static HighMemory *AllocateHigh(void) {
  return (HighMemory *)VirtualAlloc(NULL, sizeof(HighMemory),
                                    MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
}

/* ---- the session ---- */

static const char kDeviceInfo[] =
    "{\"Cutter\":\"Full\",\"FormatName\":\"QK-Form\",\"Printer\":{\"Model\":\"PX-80\","
    "\"Serial\":\"A1B2C3\"},\"Rev\":\"1\"}";

static void NullHandles(const Exports *x) {
  Engine none = NULL;
  uint32_t size = 0;
  CHECK_EQ(0, x->GetCommand(NULL, U8(0), U8(0), NULL, U32(0), NULL, &size));
  CHECK_EQ(0, TRUTH(x->IsLoad(NULL)));
  CHECK_EQ(-9998, x->Load(NULL, U8(0)));
  x->Unload(NULL);
  x->Finalize(NULL);
  x->Finalize(&none);
}

static void Callbacks(const Exports *x, Engine engine) {
  static int context;
  CHECK_EQ(-9998, x->RegisterCallback(engine, NULL, &context));
  CHECK_EQ(1, x->RegisterCallback(engine, (void (*)(void *))(uintptr_t)&Callbacks, &context));
  CHECK_EQ(1, x->UnregisterCallback(engine));
}

static void LoadBothForms(const Exports *x, HighMemory *m) {
  ScriptedPrinter *printer = &m->port.printer;

  /* Low byte 0: the standard form, answered in two blocks with an ACK between them. */
  CHECK_EQ(1, x->Load(m->engine, U8(0)));
  CHECK_EQ(0, printer->lastInfoParameter);
  CHECK_EQ(1, printer->acks);
  CHECK_EQ(1, m->port.begins);
  CHECK_EQ(1, m->port.ends);
  CHECK_EQ(1, TRUTH(x->IsLoad(m->engine)));

  /* Low byte 1 under garbage: the length-prefixed form. */
  CHECK_EQ(1, x->Load(m->engine, U8(1)));
  CHECK_EQ(1, printer->lastInfoParameter);
  CHECK_EQ(2, printer->infoRequests);
  /* 0x100 is not 1: only the low byte counts. */
  CHECK_EQ(1, x->Load(m->engine, 0x100u));
  CHECK_EQ(0, printer->lastInfoParameter);
}

static void Values(const Exports *x, HighMemory *m) {
  strcpy(m->key, "Printer/Model/ignored"); /* only the first 13 bytes count */
  CHECK_EQ(1, x->GetValueLength(m->engine, m->key, U32(13), &m->length));
  CHECK_EQ(6, m->length);
  memset(m->value, 'x', sizeof m->value);
  CHECK_EQ(1, x->GetValue(m->engine, m->key, U32(13), m->value, U32(sizeof m->value)));
  CHECK_TEXT("PX-80", m->value);
  CHECK_EQ(-5001, x->GetValue(m->engine, m->key, U32(13), m->value, U32(5)));
  CHECK_EQ(-9995, x->GetValueLength(m->engine, "Nothing", U32(7), &m->length));

  CHECK_EQ(1, x->SetValue(m->engine, m->key, U32(13), "PX-90", U32(5), U32(0)));
  CHECK_EQ(1, x->GetValue(m->engine, m->key, U32(13), m->value, U32(sizeof m->value)));
  CHECK_TEXT("PX-90", m->value);

  /* A change document is sent as its JSON text. */
  CHECK_EQ(1, x->SetValue(m->engine, "Cutter", U32(6), "Partial", U32(7), U32(1)));
  CHECK_EQ(1, x->SetDeviceInfo(m->engine, U32(1)));
  CHECK_TEXT("{\"Cutter\":\"Partial\",\"FormatName\":\"QK-Form\",\"Rev\":\"1\"}",
             m->port.printer.written);
  CHECK_EQ(-5000, x->SetDeviceInfo(m->engine, U32(2)));
  CHECK_EQ(1, m->port.printer.infoWrites);
}

/* Every document slot from 1 to 9, through the table as 8-byte pointers. */
static void DocumentSlots(const Exports *x, HighMemory *m) {
  static const char kJson[] = "{\"list\":[{\"name\":\"a\"},{\"name\":\"bc\"}],\"Model\":\"X1\"}";
  HostDocument *doc;

  CHECK_EQ(-9999, x->GetJOSNParser(m->engine, U32(3), &m->doc));
  m->doc = NULL;
  CHECK_EQ(1, x->GetJOSNParser(m->engine, U32(2), &m->doc));
  CHECK(m->doc != NULL);
  if (m->doc == NULL) return;
  doc = (HostDocument *)m->doc;

  strcpy(m->text, kJson);
  CHECK_EQ(1, doc->table->parse(doc, (const uint8_t *)m->text, U32(strlen(kJson))));
  CHECK_EQ(-5001, doc->table->serialize(doc, NULL, U32(0), &m->needed));
  CHECK_EQ(strlen(kJson), m->needed);
  memset(m->text, 0, sizeof m->text);
  CHECK_EQ(1, doc->table->serialize(doc, (uint8_t *)m->text, U32(sizeof m->text - 1), &m->needed));
  CHECK_TEXT("{\"Model\":\"X1\",\"list\":[{\"name\":\"a\"},{\"name\":\"bc\"}]}", m->text);

  strcpy(m->key, "Model");
  CHECK_EQ(1,
           doc->table->getString(doc, m->key, U32(5), m->value, U32(sizeof m->value), &m->needed));
  CHECK_EQ(3, m->needed);
  CHECK_TEXT("X1", m->value);
  CHECK_EQ(1, doc->table->getArraySize(doc, "list", U32(4), &m->count));
  CHECK_EQ(2, m->count);
  memset(m->value, 0, sizeof m->value);
  CHECK_EQ(1, doc->table->getArrayString(doc, "list", U32(4), U32(1), "name", U32(4), m->value,
                                         U32(sizeof m->value), &m->needed));
  CHECK_TEXT("bc", m->value);
  CHECK_EQ(1, doc->table->replaceString(doc, m->key, U32(5), "Y2", U32(2)));
  CHECK_EQ(1, doc->table->setString(doc, "a/b", U32(3), "c", U32(1)));
  CHECK_EQ(-5000, doc->table->setString(doc, "a/b", U32(3), "d", U32(1)));
  CHECK_EQ(1, doc->table->remove(doc, "list", U32(4)));
  memset(m->text, 0, sizeof m->text);
  CHECK_EQ(1, doc->table->serialize(doc, (uint8_t *)m->text, U32(sizeof m->text - 1), &m->needed));
  CHECK_TEXT("{\"Model\":\"Y2\",\"a\":{\"b\":\"c\"}}", m->text);
  doc->table->clear(doc);
  CHECK_EQ(-6000, doc->table->serialize(doc, (uint8_t *)m->text, U32(sizeof m->text), &m->needed));
}

static void Blocks(const Exports *x, HighMemory *m) {
  static const uint8_t kBlock[] = {0x00, 0x01, 0xFE, 0xFF, 0x41};
  ScriptedPrinter *printer = &m->port.printer;
  const PrinterBlock *stored;
  HostDocument *info;

  memcpy(m->block, kBlock, sizeof kBlock);
  CHECK_EQ(1, x->SetBlockData(m->engine, "Logo", U32(4), "Img1", U32(4), m->block,
                              U32(sizeof kBlock), U32(0)));
  stored = PrinterFindBlock(printer, "Logo", "Img1");
  CHECK(stored != NULL && stored->length == sizeof kBlock &&
        memcmp(stored->data, kBlock, sizeof kBlock) == 0);

  /* raw, a stack argument here: low byte 1 under garbage asks for plain bytes. */
  memset(m->buffer, 0xEE, sizeof m->buffer);
  CHECK_EQ(1, x->GetBlockData(m->engine, "Logo", U32(4), "Img1", U32(4), m->buffer,
                              U32(sizeof m->buffer), &m->length, U8(1)));
  CHECK_EQ(0, printer->lastBlockForm);
  CHECK_EQ(sizeof kBlock, m->length);
  CHECK(memcmp(m->buffer, kBlock, sizeof kBlock) == 0);

  /* Low byte 0 under garbage: hexadecimal text, which the engine decodes. */
  memset(m->buffer, 0xEE, sizeof m->buffer);
  CHECK_EQ(1, x->GetBlockData(m->engine, "Logo", U32(4), "Img1", U32(4), m->buffer,
                              U32(sizeof m->buffer), &m->length, U8(0)));
  CHECK_EQ(1, printer->lastBlockForm);
  CHECK(memcmp(m->buffer, kBlock, sizeof kBlock) == 0);
  CHECK_EQ(-5001, x->GetBlockData(m->engine, "Logo", U32(4), "Img1", U32(4), m->buffer, U32(4),
                                  &m->length, U8(1)));

  m->doc = NULL;
  CHECK_EQ(1, x->GetBlockDataInfo(m->engine, &m->doc));
  CHECK(m->doc != NULL);
  if (m->doc != NULL) {
    info = (HostDocument *)m->doc;
    CHECK_EQ(1, info->table->getArraySize(info, "Blocks", U32(6), &m->count));
    CHECK_EQ(1, m->count);
  }

  CHECK_EQ(1, x->DeleteBlockData(m->engine, "Logo", U32(4), "Img1", U32(4)));
  CHECK(PrinterFindBlock(printer, "Logo", "Img1") == NULL);
  CHECK_EQ(-5003, x->DeleteBlockData(m->engine, "Logo", U32(4), "Img1", U32(4)));
}

static void Commands(const Exports *x, HighMemory *m) {
  static const uint8_t kModeOut[] = {0x10, 0x14, 0x06, 0x01, 0x01, 0x01,
                                     0x03, 0x14, 0x01, 0x06, 0x02, 0x08};
  static const uint8_t kBlockCommand[] = {0x1D, 0x38, 0x49, 0x0A, 0x00, 0x00, 0x00, 0x33, 0x00,
                                          0x05, 0x41, 0x42, 0x01, 0x00, 0x00, 0x00, 0xCC};
  static const uint8_t kData = 0xCC;
  /* The block command record: six fields of 8 bytes each, lengths in the low 32 bits. */
  const uint64_t record[6] = {(uintptr_t) "A", 1, (uintptr_t) "B", 1, (uintptr_t)&kData, 1};

  CHECK_EQ(-5001, x->GetCommand(m->engine, U8(1), U8(0), NULL, U32(0), NULL, &m->length));
  CHECK_EQ(12, m->length);
  m->length = sizeof m->buffer;
  CHECK_EQ(1, x->GetCommand(m->engine, U8(1), U8(0), NULL, U32(0), m->buffer, &m->length));
  CHECK_EQ(12, m->length);
  CHECK(memcmp(m->buffer, kModeOut, sizeof kModeOut) == 0);

  m->length = sizeof m->buffer;
  CHECK_EQ(1, x->GetCommand(m->engine, U8(51), U8(5), record, U32(sizeof record), m->buffer,
                            &m->length));
  CHECK_EQ(sizeof kBlockCommand, m->length);
  CHECK(memcmp(m->buffer, kBlockCommand, sizeof kBlockCommand) == 0);
}

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "palvex.dll";
  Exports x;
  HighMemory *m;
  HMODULE library = LoadLibraryA(path);

  if (library == NULL) {
    fprintf(stderr, "cannot load %s (error %lu)\n", path, (unsigned long)GetLastError());
    return 1;
  }
  if (!ResolveExports(library, &x)) return 1;
  m = AllocateHigh();
  if (m == NULL) {
    fprintf(stderr, "no memory for the session\n");
    return 1;
  }
  /* Wine and Windows both place top-down allocations near the top of the address space. */
  CHECK((uintptr_t)m > 0xFFFFFFFFu);

  m->port.table = &kPortTable;
  m->port.magic = PORT_MAGIC;
  PrinterInit(&m->port.printer, kDeviceInfo);

  NullHandles(&x);
  m->engine = x.Initialize(&m->port);
  CHECK(m->engine != NULL);
  if (m->engine == NULL) return 1;

  Callbacks(&x, m->engine);
  CHECK_EQ(0, TRUTH(x.IsLoad(m->engine)));
  LoadBothForms(&x, m);
  Values(&x, m);
  DocumentSlots(&x, m);
  Blocks(&x, m);
  Commands(&x, m);
  CHECK_EQ(1, x.ModeIn(m->engine));
  CHECK_EQ(1, x.ModeOut(m->engine));

  x.Unload(m->engine);
  CHECK_EQ(0, TRUTH(x.IsLoad(m->engine)));
  x.Finalize(&m->engine);
  CHECK(m->engine == NULL);

  /* The port object was used through its table and never destroyed. */
  CHECK_EQ(0, m->port.destructorCalls);
  CHECK_EQ(0, m->port.badSelf);
  CHECK_EQ(0, m->port.badTimeouts);
  CHECK(m->port.reads > 0 && m->port.writes > 0 && m->port.prepares == m->port.writes);
  CHECK_EQ(0, m->port.printer.unknownBytes);
  CHECK_EQ(0, m->port.printer.overflows);
  VirtualFree(m, 0, MEM_RELEASE);
  FreeLibrary(library);

  if (failures != 0) {
    fprintf(stderr, "%d failed\n", failures);
    return 1;
  }
  printf("windows 64-bit host session: all checks passed\n");
  return 0;
}
