// The binary layout that a host compiled apart from the library relies on, checked at
// compile time in every build: the tables are arrays of pointers in slot order, the
// objects hold nothing but their table pointer, and the block command record is six
// pointer-sized fields. On Windows the byte offsets are pinned for each architecture, as a
// host written against another compiler's headers would lay them out, and the calling
// conventions are what that architecture has: stdcall and thiscall on 32-bit Windows, the
// one convention of 64-bit Windows there.
#include <cstddef>
#include <type_traits>

#include "palvex/json_parser.h"
#include "palvex/palvex.h"
#include "palvex/port.h"

namespace {

constexpr std::size_t kSlot = sizeof(void*);

// The port table, slot by slot (the header checks the same from C).
static_assert(offsetof(PalvexPortVtbl, DeletingDestructor) == 0, "port slot 0");
static_assert(offsetof(PalvexPortVtbl, Read) == 1 * kSlot, "port slot 1");
static_assert(offsetof(PalvexPortVtbl, Write) == 2 * kSlot, "port slot 2");
static_assert(offsetof(PalvexPortVtbl, PrepareSend) == 3 * kSlot, "port slot 3");
static_assert(offsetof(PalvexPortVtbl, BeginTransfer) == 4 * kSlot, "port slot 4");
static_assert(offsetof(PalvexPortVtbl, EndTransfer) == 5 * kSlot, "port slot 5");
static_assert(sizeof(PalvexPortVtbl) == 6 * kSlot, "port table of six slots");

// The document table.
static_assert(offsetof(PalvexJSONParserVtbl, DeletingDestructor) == 0, "document slot 0");
static_assert(offsetof(PalvexJSONParserVtbl, Clear) == 1 * kSlot, "document slot 1");
static_assert(offsetof(PalvexJSONParserVtbl, Parse) == 2 * kSlot, "document slot 2");
static_assert(offsetof(PalvexJSONParserVtbl, Serialize) == 3 * kSlot, "document slot 3");
static_assert(offsetof(PalvexJSONParserVtbl, GetString) == 4 * kSlot, "document slot 4");
static_assert(offsetof(PalvexJSONParserVtbl, GetArraySize) == 5 * kSlot, "document slot 5");
static_assert(offsetof(PalvexJSONParserVtbl, GetArrayString) == 6 * kSlot, "document slot 6");
static_assert(offsetof(PalvexJSONParserVtbl, ReplaceString) == 7 * kSlot, "document slot 7");
static_assert(offsetof(PalvexJSONParserVtbl, SetString) == 8 * kSlot, "document slot 8");
static_assert(offsetof(PalvexJSONParserVtbl, Remove) == 9 * kSlot, "document slot 9");
static_assert(sizeof(PalvexJSONParserVtbl) == 10 * kSlot, "document table of ten slots");

// A C++ object is its table pointer and nothing else, as the C structs are.
static_assert(sizeof(IPort) == kSlot && std::is_polymorphic<IPort>::value,
              "IPort: the table pointer only");
static_assert(sizeof(IJSONParser) == kSlot && std::is_polymorphic<IJSONParser>::value,
              "IJSONParser: the table pointer only");

// The record of a block command: each field takes one pointer-sized place.
static_assert(offsetof(BlockCommandParams, name1) == 0, "record field 1");
static_assert(offsetof(BlockCommandParams, name1Length) == 1 * kSlot, "record field 2");
static_assert(offsetof(BlockCommandParams, name2) == 2 * kSlot, "record field 3");
static_assert(offsetof(BlockCommandParams, name2Length) == 3 * kSlot, "record field 4");
static_assert(offsetof(BlockCommandParams, blockData) == 4 * kSlot, "record field 5");
static_assert(offsetof(BlockCommandParams, blockDataLength) == 5 * kSlot, "record field 6");
static_assert(sizeof(BlockCommandParams) == 6 * kSlot, "record of six fields");

#define PALVEX_TEXT_OF(...) #__VA_ARGS__
#define PALVEX_EXPANSION_OF(macro) PALVEX_TEXT_OF(macro)
// The text a convention macro expands to, without its terminating zero.
constexpr std::size_t kCallLength = sizeof(PALVEX_EXPANSION_OF(PALVEX_CALL)) - 1;
constexpr std::size_t kThiscallLength = sizeof(PALVEX_EXPANSION_OF(PALVEX_THISCALL)) - 1;

#if defined(_WIN32) && !defined(_WIN64)
static_assert(kSlot == 4, "32-bit Windows: 4-byte pointers");
static_assert(offsetof(PalvexPortVtbl, EndTransfer) == 20, "32-bit port slot 5 at byte 20");
static_assert(offsetof(PalvexJSONParserVtbl, Remove) == 36, "32-bit document slot 9 at 36");
static_assert(sizeof(BlockCommandParams) == 24, "32-bit record: six 32-bit fields");
static_assert(kCallLength > 0 && kThiscallLength > 0,
              "32-bit Windows: stdcall exports, thiscall table slots");
#elif defined(_WIN64)
static_assert(kSlot == 8, "64-bit Windows: 8-byte pointers");
static_assert(offsetof(PalvexPortVtbl, EndTransfer) == 40, "64-bit port slot 5 at byte 40");
static_assert(offsetof(PalvexJSONParserVtbl, Remove) == 72, "64-bit document slot 9 at 72");
static_assert(sizeof(BlockCommandParams) == 48, "64-bit record: six 8-byte places");
static_assert(kCallLength == 0 && kThiscallLength == 0,
              "64-bit Windows: one calling convention, no convention macros");
#else
static_assert(kCallLength == 0 && kThiscallLength == 0,
              "the platform's C convention, no convention macros");
#endif

}  // namespace
