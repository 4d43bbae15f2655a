// What a host can get wrong, as one table over the exports and the document slots: each
// pointer null, lengths of 0 and up to 0xFFFFFFFF, lengths whose sum would wrap a 16- or
// 32-bit length field, and buffers one byte below, at and above the size needed. Every
// output buffer lies between guard bytes that must stay as they were; an argument refused
// before the exchange reaches no port and changes no output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "palvex/json_parser.h"
#include "palvex/palvex.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

// Width of each guard run. A write that strays at most 16 bytes past either end still lands inside
// the vector, where GuardsIntact can see it.
constexpr size_t kGuard = 16;
constexpr uint8_t kGuardByte = 0xA5;
// Differs from both kGuardByte and 0, so a test can tell an inside byte that was left alone (0xEE)
// from one the call cleared (0).
constexpr uint8_t kFill = 0xEE;

/// A buffer of `size` bytes filled with kFill between two runs of guard bytes.
class GuardedBuffer {
 public:
  // In both initializers and in the body, `size` is the parameter, which hides the member of the
  // same name. For size 8 the vector has 40 bytes: guards at 0 to 15 and 24 to 39, fill at 16 to
  // 23.
  explicit GuardedBuffer(size_t size) : size(size), bytes(size + 2 * kGuard, kGuardByte) {
    std::memset(bytes.data() + kGuard, kFill, size);
  }
  // Not null even for size 0, where it points at the first byte of the rear guard, so a call that
  // writes a single byte there damages the guard. The pointer is valid as long as this object
  // lives.
  uint8_t* Data() { return bytes.data() + kGuard; }
  char* Text() { return reinterpret_cast<char*>(Data()); }
  uint32_t Size() const { return static_cast<uint32_t>(size); }
  // One index walks both runs: i in the front guard, kGuard + size + i in the rear one.
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (bytes[i] != kGuardByte || bytes[kGuard + size + i] != kGuardByte) return false;
    }
    return true;
  }
  // Returns a copy, so take it after the call under test; later writes do not show in it.
  std::vector<uint8_t> Inside() const {
    return std::vector<uint8_t>(bytes.begin() + kGuard, bytes.begin() + kGuard + size);
  }
  // True for a buffer of size 0, which has no byte to disagree. Rows with size 0 therefore rest on
  // the guards, the result code and the reported size.
  bool All(uint8_t value) const {
    for (uint8_t b : Inside()) {
      if (b != value) return false;
    }
    return true;
  }

 private:
  size_t size;
  std::vector<uint8_t> bytes;
};

// The loaded device document holds "Printer/Model" = "SIM-80" (7 bytes with its zero);
// the block N/B holds four bytes; the scratch document below.
const std::string kModelKey = "Printer/Model";
// Four bytes, so the read rows use buffers of 3, 4 and 5.
const std::vector<uint8_t> kBlock{0x10, 0x20, 0x30, 0x40};
// The Serialize rows compare the output with this text byte for byte, so it must be written as the
// serializer emits it: no blanks, and members in the same order. It is 39 bytes long.
const std::string kScratchText = R"({"List":[{"Sub":"abc"}],"Name":"hello"})";

// The state one row runs against: a loaded engine on a simulated printer, one stored block and a
// parsed scratch document. RunRows builds a new one per row, so a row may change values or the
// document without affecting the next.
struct Fixture {
  Fixture() : rig(EngineRig::On::Sim) {
    EXPECT_RESULT(PALVEX_SUCCESS, Load(rig.Handle(), 0));
    rig.printer.SetBlock({'N'}, {'B'}, kBlock);
    // The fixture keeps this pointer for the document rows and does not release it.
    EXPECT_RESULT(PALVEX_SUCCESS, GetJOSNParser(rig.Handle(), PALVEX_DOCUMENT_SCRATCH, &scratch));
    EXPECT_RESULT(PALVEX_SUCCESS,
                  scratch->Parse(reinterpret_cast<const uint8_t*>(kScratchText.data()),
                                 static_cast<uint32_t>(kScratchText.size())));
    // Taken last, so that the exchanges made by Load above do not count against the row.
    callsBefore = rig.printer.PortCalls().size();
  }
  IPalvex* E() { return rig.Handle(); }
  // Compares the number of recorded calls with the count taken at the end of the constructor, so a
  // single additional call is enough to make it false.
  bool PortUntouched() const { return rig.printer.PortCalls().size() == callsBefore; }

  EngineRig rig;
  IJSONParser* scratch = nullptr;
  size_t callsBefore = 0;
};

/// One row: the call, the code it must give, and what else must hold afterwards ("" when
/// it does). `reachesPort` false: refused before any exchange.
struct Row {
  std::string name;
  // Gives back the code of the export or slot, or 0 when a side check on buffers, guards or
  // lengths fails. RunRows compares that 0 with `expected` like any code, so a row expecting 0
  // would hide such a failure.
  std::function<int32_t(Fixture&)> call;
  int32_t expected;
  // True only lifts the check that the port stayed untouched; it does not demand that an exchange
  // took place.
  bool reachesPort = false;
  // Runs after the call on the same fixture. A non-empty string fails the row and appears in the
  // failure message. Rows that give just three values get this default, which passes.
  std::function<std::string(Fixture&)> after = [](Fixture&) { return ""; };
};

// Does nothing; it serves as a non-null callback, so that the null context is what the row tests.
void PALVEX_CALL HostCallback(void*) {}

// A name buffer of `length` real bytes, so that a length that slipped through the checks
// reads only bytes of ours.
std::string Name(size_t length) { return std::string(length, 'n'); }

// Builds the table without calling the engine; the calls happen later in RunRows. The lambdas
// therefore capture loop variables by value, and bytes that rows point to are static or literals,
// since locals of this function are gone by then.
std::vector<Row> ExportRows() {
  std::vector<Row> rows;
  // Static because the rows keep its address after this function has returned.
  static const uint8_t data[] = {1, 2, 3};

  // Callback registration and document fetch.
  rows.push_back({"RegisterCallback null callback",
                  [](Fixture& f) {
                    // Static so that the context address is non-null and stays valid after the
                    // row's call has ended.
                    static int c;
                    return RegisterCallback(f.E(), nullptr, &c);
                  },
                  PALVEX_ERROR_NO_ENGINE});
  // Both registration rows expect PALVEX_ERROR_NO_ENGINE although the engine handle is valid: a
  // null callback or context gives the same code as a missing engine.
  rows.push_back({"RegisterCallback null context",
                  [](Fixture& f) { return RegisterCallback(f.E(), HostCallback, nullptr); },
                  PALVEX_ERROR_NO_ENGINE});
  // A null output pointer must win over the kind. With 0xFFFFFFFF the answer here is still
  // PALVEX_ERROR_INVALID_ARGUMENT, while the next row, with a real pointer, gets
  // PALVEX_ERROR_UNSUPPORTED.
  for (uint32_t kind : {0u, 1u, 2u, 3u, 0xFFFFFFFFu}) {
    rows.push_back({"GetJOSNParser null parser kind " + std::to_string(kind),
                    [kind](Fixture& f) { return GetJOSNParser(f.E(), kind, nullptr); },
                    PALVEX_ERROR_INVALID_ARGUMENT});
  }
  rows.push_back({"GetJOSNParser kind 0xFFFFFFFF",
                  [](Fixture& f) {
                    // A marker address that is never dereferenced. If the refused call stored
                    // anything, null included, the comparison below fails and the row yields 0.
                    IJSONParser* kept = reinterpret_cast<IJSONParser*>(0x1234);
                    const int32_t result = GetJOSNParser(f.E(), 0xFFFFFFFFu, &kept);
                    return kept == reinterpret_cast<IJSONParser*>(0x1234) ? result : 0;
                  },
                  PALVEX_ERROR_UNSUPPORTED});

  // Values: the needed size of "SIM-80" is 7.
  rows.push_back({"GetValueLength null key",
                  [](Fixture& f) {
                    // 9 is a marker: the true answer for this key would be 7, so a length written
                    // in spite of the refusal cannot pass for an untouched one.
                    uint32_t n = 9;
                    const int32_t r = GetValueLength(f.E(), nullptr, 13, &n);
                    return n == 9 ? r : 0;
                  },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  rows.push_back({"GetValueLength key length 0",
                  [](Fixture& f) {
                    uint32_t n = 9;
                    const int32_t r = GetValueLength(f.E(), kModelKey.c_str(), 0, &n);
                    return n == 9 ? r : 0;
                  },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  // 13 is the length of "Printer/Model" without a zero byte, so the null output pointer is what is
  // wrong here.
  rows.push_back({"GetValueLength null length",
                  [](Fixture& f) { return GetValueLength(f.E(), kModelKey.c_str(), 13, nullptr); },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  rows.push_back({"GetValue null key",
                  [](Fixture& f) {
                    // With a null key the buffer must keep its fill. The row for key length 0
                    // further down expects the buffer cleared instead, so the two refusals differ
                    // in what they leave behind.
                    GuardedBuffer b(8);
                    const int32_t r = GetValue(f.E(), nullptr, 13, b.Text(), b.Size());
                    return b.All(kFill) && b.GuardsIntact() ? r : 0;
                  },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  rows.push_back({"GetValue null buffer",
                  [](Fixture& f) { return GetValue(f.E(), kModelKey.c_str(), 13, nullptr, 8); },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  rows.push_back({"GetValue key length 0 clears the buffer",
                  [](Fixture& f) {
                    GuardedBuffer b(8);
                    const int32_t r = GetValue(f.E(), kModelKey.c_str(), 0, b.Text(), b.Size());
                    return b.All(0) && b.GuardsIntact() ? r : 0;
                  },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  // Even for size 0 the pointer passed is non-null, so that row gets PALVEX_ERROR_BUFFER_TOO_SMALL
  // and not the code for a null buffer.
  for (uint32_t size : {0u, 6u, 7u, 8u}) {
    rows.push_back({"GetValue buffer of " + std::to_string(size) + " for 7",
                    [size](Fixture& f) {
                      GuardedBuffer b(size);
                      const int32_t r = GetValue(f.E(), kModelKey.c_str(), 13, b.Text(), size);
                      if (!b.GuardsIntact()) return 0;
                      if (r == PALVEX_SUCCESS) {
                        // Starting from zeros makes the comparison cover the tail as well: at size
                        // 8 the six characters must be followed by two zero bytes, not by one zero
                        // and a leftover 0xEE.
                        std::vector<uint8_t> want(size, 0);
                        std::memcpy(want.data(), "SIM-80", 6);
                        return b.Inside() == want ? r : 0;
                      }
                      // A buffer that is too small comes back all zero, with no shortened text in
                      // it.
                      return b.All(0) ? r : 0;
                    },
                    size >= 7 ? PALVEX_SUCCESS : PALVEX_ERROR_BUFFER_TOO_SMALL});
  }
  rows.push_back({"SetValue null key",
                  [](Fixture& f) { return SetValue(f.E(), nullptr, 1, "v", 1, 1); },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  rows.push_back({"SetValue null value",
                  [](Fixture& f) { return SetValue(f.E(), "k", 1, nullptr, 1, 1); },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  rows.push_back({"SetValue key length 0",
                  [](Fixture& f) { return SetValue(f.E(), "k", 0, "v", 1, 2); },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  // An empty value is legal where an empty key is not. The row checks the code alone and does not
  // read the value back.
  rows.push_back({"SetValue value length 0 stores an empty string",
                  [](Fixture& f) { return SetValue(f.E(), "k", 1, "v", 0, 2); }, PALVEX_SUCCESS});
  // 0x80000000 and 0xFFFFFFFF become negative when read as signed, so they would slip past an
  // upper bound compared as signed numbers; 3 is the first value above the range.
  for (uint32_t kind : {3u, 0x80000000u, 0xFFFFFFFFu}) {
    rows.push_back({"SetValue kind " + std::to_string(kind),
                    [kind](Fixture& f) { return SetValue(f.E(), "k", 1, "v", 1, kind); },
                    PALVEX_ERROR_INVALID_ARGUMENT});
    rows.push_back({"SetDeviceInfo kind " + std::to_string(kind),
                    [kind](Fixture& f) { return SetDeviceInfo(f.E(), kind); },
                    PALVEX_ERROR_INVALID_ARGUMENT});
  }
  // Kind 2 is refused here, whereas the SetValue row above passes 2 and succeeds; the two exports
  // accept different ranges.
  rows.push_back({"SetDeviceInfo kind 2", [](Fixture& f) { return SetDeviceInfo(f.E(), 2); },
                  PALVEX_ERROR_INVALID_ARGUMENT});

  // SetBlockData: every pointer and length required; the 4-byte field holds
  // name1 + name2 + data + 9 and must not wrap.
  struct Block {
    const char* name;
    const char* n1;
    uint32_t l1;
    const char* n2;
    uint32_t l2;
    const uint8_t* d;
    uint32_t dl;
  };
  // 65536 real bytes, more than a 16-bit length can express. The 32-bit lengths below claim far
  // more than that, so they must be refused before the name is read.
  static const std::string big = Name(0x10000);
  // Each oversized length gives a small number once the field wraps. For the two-name case,
  // 0xFFFFFFF0 + 0x10 + 3 + 9 = 0x10000000C, which is 12 in 32 bits. Data length 0xFFFFFFFF gives
  // 1 + 1 + 0xFFFFFFFF + 9 = 0x10000000A, which is 10.
  const Block stores[] = {
      {"null name1", nullptr, 1, "B", 1, data, 3},
      {"name1 length 0", "N", 0, "B", 1, data, 3},
      {"null name2", "N", 1, nullptr, 1, data, 3},
      {"name2 length 0", "N", 1, "B", 0, data, 3},
      {"null data", "N", 1, "B", 1, nullptr, 3},
      {"data length 0", "N", 1, "B", 1, data, 0},
      {"data length 0xFFFFFFFF", "N", 1, "B", 1, data, 0xFFFFFFFFu},
      {"lengths wrapping 32 bits", big.data(), 0xFFFFFFF0u, "B", 0x10, data, 3},
      {"name1 length 0xFFFFFFFF", big.data(), 0xFFFFFFFFu, "B", 1, data, 3},
  };
  for (const Block& s : stores) {
    rows.push_back(
        {std::string("SetBlockData ") + s.name,
         [s](Fixture& f) { return SetBlockData(f.E(), s.n1, s.l1, s.n2, s.l2, s.d, s.dl, 0); },
         PALVEX_ERROR_INVALID_ARGUMENT});
  }

  // GetBlockData and DeleteBlockData: the 2-byte field holds name1 + name2 + 6 (4 for a
  // delete) and must not wrap.
  struct Read {
    const char* name;
    const char* n1;
    uint32_t l1;
    const char* n2;
    uint32_t l2;
    bool nullBuffer;
    uint32_t size;
    bool nullLength;
  };
  // The 16-bit case is the smallest sum that wraps: 0xFFF9 + 1 + 6 = 0x10000, which is 0 in two
  // bytes. The last row wraps 32 bits too: 1 + 0xFFFFFFFF + 6 leaves 6, so a check made on a
  // 32-bit sum would see a harmless number.
  const Read reads[] = {
      {"null name1", nullptr, 1, "B", 1, false, 8, false},
      {"name1 length 0", "N", 0, "B", 1, false, 8, false},
      {"null name2", "N", 1, nullptr, 1, false, 8, false},
      {"name2 length 0", "N", 1, "B", 0, false, 8, false},
      {"null buffer", "N", 1, "B", 1, true, 8, false},
      {"buffer size 0", "N", 1, "B", 1, false, 0, false},
      {"null dataLength", "N", 1, "B", 1, false, 8, true},
      {"names wrapping 16 bits", big.data(), 0xFFF9, "B", 1, false, 8, false},
      {"name2 length 0xFFFFFFFF", "N", 1, big.data(), 0xFFFFFFFFu, false, 8, false},
  };
  for (const Read& r : reads) {
    rows.push_back({std::string("GetBlockData ") + r.name,
                    [r](Fixture& f) {
                      GuardedBuffer b(r.size);
                      // 77 is a marker. A refused read must leave both this length and the buffer
                      // as they were, unlike a buffer that is too small, where the length is
                      // reported and the buffer cleared.
                      uint32_t length = 77;
                      const int32_t result = GetBlockData(f.E(), r.n1, r.l1, r.n2, r.l2,
                                                          r.nullBuffer ? nullptr : b.Data(), r.size,
                                                          r.nullLength ? nullptr : &length, 0);
                      return b.GuardsIntact() && b.All(kFill) && length == 77 ? result : 0;
                    },
                    PALVEX_ERROR_INVALID_ARGUMENT});
  }
  // One byte less than the wrapping case: 0xFFF8 + 1 + 6 = 0xFFFF still fits. The request goes
  // out, and the printer has no block of that name, hence PALVEX_ERROR_NO_DATA and `reachesPort`
  // true.
  rows.push_back({"GetBlockData names just fitting 16 bits reach the printer",
                  [](Fixture& f) {
                    GuardedBuffer b(8);
                    uint32_t length = 77;
                    return GetBlockData(f.E(), big.data(), 0xFFF8, "B", 1, b.Data(), 8, &length, 0);
                  },
                  PALVEX_ERROR_NO_DATA, true});
  // The length must read 4 in all these rows, so a caller whose buffer was too small learns what
  // to allocate. For this block both values of `raw` must give the same bytes.
  for (uint32_t size : {3u, 4u, 5u}) {
    for (uint8_t raw : {0, 1}) {
      rows.push_back(
          {"GetBlockData buffer of " + std::to_string(size) + " for 4, raw " + std::to_string(raw),
           [size, raw](Fixture& f) {
             GuardedBuffer b(size);
             uint32_t length = 77;
             const int32_t result =
                 GetBlockData(f.E(), "N", 1, "B", 1, b.Data(), size, &length, raw);
             if (!b.GuardsIntact() || length != 4) return 0;
             if (result != PALVEX_SUCCESS) return b.All(0) ? result : 0;
             // At size 5 the byte behind the block must be zero; leftover fill would fail the
             // comparison.
             std::vector<uint8_t> want(size, 0);
             std::memcpy(want.data(), kBlock.data(), 4);
             return b.Inside() == want ? result : 0;
           },
           size >= 4 ? PALVEX_SUCCESS : PALVEX_ERROR_BUFFER_TOO_SMALL, true});
    }
  }
  // The fixed part is 4 here, not 6, so the wrap starts two bytes later than for a read: 0xFFFB +
  // 1 + 4 = 0x10000. With 0xFFFFFFFF the 32-bit sum would be 4.
  const Read deletes[] = {
      {"null name1", nullptr, 1, "B", 1, false, 0, false},
      {"name1 length 0", "N", 0, "B", 1, false, 0, false},
      {"null name2", "N", 1, nullptr, 1, false, 0, false},
      {"name2 length 0", "N", 1, "B", 0, false, 0, false},
      {"names wrapping 16 bits", big.data(), 0xFFFB, "B", 1, false, 0, false},
      {"name1 length 0xFFFFFFFF", big.data(), 0xFFFFFFFFu, "B", 1, false, 0, false},
  };
  for (const Read& r : deletes) {
    rows.push_back({std::string("DeleteBlockData ") + r.name,
                    [r](Fixture& f) { return DeleteBlockData(f.E(), r.n1, r.l1, r.n2, r.l2); },
                    PALVEX_ERROR_INVALID_ARGUMENT});
  }
  rows.push_back({"GetBlockDataInfo null info",
                  [](Fixture& f) { return GetBlockDataInfo(f.E(), nullptr); },
                  PALVEX_ERROR_INVALID_ARGUMENT});

  // GetCommand: the mode commands are 12 bytes.
  rows.push_back({"GetCommand null size",
                  [](Fixture& f) {
                    // Without a capacity the call cannot know how much room there is, so it must
                    // not write to the buffer, not even to clear it.
                    GuardedBuffer b(12);
                    const int32_t r = GetCommand(f.E(), 0, 0, nullptr, 0, b.Data(), nullptr);
                    return b.All(kFill) && b.GuardsIntact() ? r : 0;
                  },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  // `capacity` goes in as the room available and must come back as 12, on success and on failure.
  // Size 0 with a null buffer is the way to ask for the size.
  for (uint32_t size : {0u, 11u, 12u, 13u}) {
    rows.push_back(
        {"GetCommand buffer of " + std::to_string(size) + " for 12",
         [size](Fixture& f) {
           GuardedBuffer b(size);
           uint32_t capacity = size;
           const int32_t r =
               GetCommand(f.E(), 0, 0, nullptr, 0, size == 0 ? nullptr : b.Data(), &capacity);
           if (!b.GuardsIntact() || capacity != 12) return 0;
           if (r != PALVEX_SUCCESS) return b.All(size == 0 ? kFill : 0) ? r : 0;
           const std::vector<uint8_t> inside = b.Inside();
           // Checks the first and last byte of the command, then that a thirteenth byte was
           // zeroed. The test for size 12 comes first because inside[12] does not exist in that
           // case.
           return inside[0] == 0x10 && inside[11] == 0x08 && (size == 12 || inside[12] == 0) ? r
                                                                                             : 0;
         },
         size >= 12 ? PALVEX_SUCCESS : PALVEX_ERROR_BUFFER_TOO_SMALL});
  }
  // A null buffer is accepted as a size query when the capacity is 0, as in the row for size 0
  // above; with a capacity of 12 it is an error.
  rows.push_back({"GetCommand null buffer with room",
                  [](Fixture& f) {
                    uint32_t capacity = 12;
                    const int32_t r = GetCommand(f.E(), 1, 0, nullptr, 0, nullptr, &capacity);
                    return capacity == 12 ? r : 0;
                  },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  struct Wrap {
    const char* name;
    const void* data;
    uint32_t length;
  };
  // The two huge lengths sit at the very top of the range: 0xFFFFFFFF wraps as soon as 1 is added,
  // 0xFFFFFFFE when 2 is added.
  const Wrap wraps[] = {{"null data", nullptr, 3},
                        {"data length 0", data, 0},
                        {"data length 0xFFFFFFFF", data, 0xFFFFFFFFu},
                        {"data length 0xFFFFFFFE", data, 0xFFFFFFFEu}};
  for (const Wrap& w : wraps) {
    rows.push_back({std::string("GetCommand kind 50 ") + w.name,
                    [w](Fixture& f) {
                      // Here the capacity is known, so a refusal clears all 16 bytes while
                      // `capacity` stays 16. Compare the row with the null size, where the buffer
                      // keeps its fill.
                      GuardedBuffer b(16);
                      uint32_t capacity = 16;
                      const int32_t r =
                          GetCommand(f.E(), 50, 0, w.data, w.length, b.Data(), &capacity);
                      return b.All(0) && b.GuardsIntact() && capacity == 16 ? r : 0;
                    },
                    PALVEX_ERROR_INVALID_ARGUMENT});
  }
  // The lambda captures a copy of the record and passes the address of that copy, which lives as
  // long as the row. The names and data inside it are still borrowed.
  struct Record {
    const char* name;
    BlockCommandParams params;
  };
  // In the wrapping case names and data alone still fit: 0xFFFFFFF0 + 0x08 + 1 = 0xFFFFFFF9. It
  // takes the fixed part to overflow; with the 9 given for SetBlockData the sum is 0x100000002,
  // which is 2 in 32 bits.
  const Record records[] = {
      {"null name1", {nullptr, 1, "B", 1, data, 3}},
      {"name1 length 0", {"N", 0, "B", 1, data, 3}},
      {"null name2", {"N", 1, nullptr, 1, data, 3}},
      {"name2 length 0", {"N", 1, "B", 0, data, 3}},
      {"null data", {"N", 1, "B", 1, nullptr, 3}},
      {"data length 0", {"N", 1, "B", 1, data, 0}},
      {"lengths wrapping 32 bits", {big.data(), 0xFFFFFFF0u, "B", 0x08, data, 1}},
  };
  for (const Record& rec : records) {
    rows.push_back({std::string("GetCommand kind 51 ") + rec.name,
                    [rec](Fixture& f) {
                      GuardedBuffer b(16);
                      uint32_t capacity = 16;
                      const int32_t r = GetCommand(f.E(), 51, 0, &rec.params, sizeof rec.params,
                                                   b.Data(), &capacity);
                      return b.All(0) && b.GuardsIntact() && capacity == 16 ? r : 0;
                    },
                    PALVEX_ERROR_INVALID_ARGUMENT});
  }
  rows.push_back({"GetCommand kind 51 null record",
                  [](Fixture& f) {
                    // Capacity 0 with a null buffer would be a size query for a good record, so
                    // the record must be checked before the size is answered.
                    uint32_t capacity = 0;
                    return GetCommand(f.E(), 51, 0, nullptr, 24, nullptr, &capacity);
                  },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  rows.push_back({"GetCommand kind 51 record length 0",
                  [](Fixture& f) {
                    static const uint8_t d[] = {1};
                    // The record itself is complete; its stated length of 0 is what must be
                    // refused. It may be a local because the call ends before it goes out of
                    // scope.
                    const BlockCommandParams p{"N", 1, "B", 1, d, 1};
                    uint32_t capacity = 0;
                    return GetCommand(f.E(), 51, 0, &p, 0, nullptr, &capacity);
                  },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  return rows;
}

// The document slots, on the scratch document: its text is kScratchText, "Name" holds
// "hello" (6 with the zero), List[0]/Sub holds "abc" (4 with the zero).
std::vector<Row> DocumentRows() {
  std::vector<Row> rows;
  const uint32_t textLength = static_cast<uint32_t>(kScratchText.size());
  // Looks the document up when the row runs, since the fixture does not exist while the table is
  // built. It captures nothing, so the rows can copy it freely.
  auto doc = [](Fixture& f) { return f.scratch; };
  // Asks for the size with a null buffer and capacity 0, which answers
  // PALVEX_ERROR_BUFFER_TOO_SMALL and sets `needed`. It compares the length with the original 39
  // bytes, not the text itself.
  auto stillThere = [](Fixture& f) -> std::string {
    uint32_t needed = 0;
    return f.scratch->Serialize(nullptr, 0, &needed) == PALVEX_ERROR_BUFFER_TOO_SMALL &&
                   needed == kScratchText.size()
               ? ""
               : "the document changed";
  };

  // A refused Parse must not drop the document that was loaded before, hence the check with
  // stillThere.
  rows.push_back({"Parse null data", [doc](Fixture& f) { return doc(f)->Parse(nullptr, 5); },
                  PALVEX_ERROR_INVALID_ARGUMENT, false, stillThere});
  rows.push_back(
      {"Parse length 0",
       [doc](Fixture& f) { return doc(f)->Parse(reinterpret_cast<const uint8_t*>("{}"), 0); },
       PALVEX_ERROR_INVALID_ARGUMENT, false, stillThere});
  rows.push_back({"Serialize null needed",
                  [doc](Fixture& f) {
                    GuardedBuffer b(64);
                    const int32_t r = doc(f)->Serialize(b.Data(), 64, nullptr);
                    return b.All(kFill) && b.GuardsIntact() ? r : 0;
                  },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  // The size is reported even though the call is refused. With capacity 0 the same null buffer
  // would be a size query and give PALVEX_ERROR_BUFFER_TOO_SMALL.
  rows.push_back({"Serialize null buffer with room",
                  [doc, textLength](Fixture& f) {
                    uint32_t needed = 0;
                    const int32_t r = doc(f)->Serialize(nullptr, 64, &needed);
                    return needed == textLength ? r : 0;
                  },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  // The deltas 0, 1 and 2 give buffers of 38, 39 and 40 bytes for a text of 39. The row name shows
  // -1, 0 and 1; the cast to int keeps the first from printing as 4294967295.
  for (uint32_t delta : {0u, 1u, 2u}) {
    const uint32_t size = textLength - 1 + delta;
    rows.push_back({"Serialize buffer of need " + std::to_string(static_cast<int>(delta) - 1),
                    [doc, size, textLength](Fixture& f) {
                      GuardedBuffer b(size);
                      uint32_t needed = 0;
                      const int32_t r = doc(f)->Serialize(b.Data(), size, &needed);
                      if (!b.GuardsIntact() || needed != textLength) return 0;
                      if (r != PALVEX_SUCCESS) return b.All(kFill) ? r : 0;
                      const std::vector<uint8_t> inside = b.Inside();
                      // Exactly the text; a byte behind it keeps its contents.
                      if (std::string(inside.begin(), inside.begin() + textLength) != kScratchText)
                        return 0;
                      // The size is compared first because inside[textLength] exists only in the
                      // 40-byte buffer.
                      return size == textLength || inside[textLength] == kFill ? r : 0;
                    },
                    delta == 0 ? PALVEX_ERROR_BUFFER_TOO_SMALL : PALVEX_SUCCESS});
  }
  // Used for GetString and GetArraySize alike. `nullNeeded` passes null for the output number,
  // which is the needed size in one and the entry count in the other.
  struct KeyCase {
    const char* name;
    const char* key;
    uint32_t keyLength;
    bool nullNeeded;
    int32_t expected;
  };
  const KeyCase strings[] = {
      {"null key", nullptr, 4, false, PALVEX_ERROR_INVALID_ARGUMENT},
      {"key length 0", "Name", 0, false, PALVEX_ERROR_INVALID_ARGUMENT},
      {"null needed", "Name", 4, true, PALVEX_ERROR_INVALID_ARGUMENT},
      // The key is read up to its zero byte; its length only has to be non-zero.
      {"key length 0xFFFFFFFF", "Name", 0xFFFFFFFFu, false, PALVEX_SUCCESS},
      {"key length 1", "Name", 1, false, PALVEX_SUCCESS},
  };
  for (const KeyCase& k : strings) {
    rows.push_back(
        {std::string("GetString ") + k.name,
         [doc, k](Fixture& f) {
           GuardedBuffer b(8);
           // 99 is a marker: a refused call must leave it alone, while a successful one sets 6,
           // the five letters and the zero.
           uint32_t needed = 99;
           const int32_t r =
               doc(f)->GetString(k.key, k.keyLength, b.Text(), 8, k.nullNeeded ? nullptr : &needed);
           if (!b.GuardsIntact()) return 0;
           if (r != PALVEX_SUCCESS) return b.All(kFill) && needed == 99 ? r : 0;
           // Byte 7 lies behind the terminator, which is at index 5, so this also requires the
           // unused rest of the buffer to be zeroed.
           return needed == 6 && std::string(b.Text()) == "hello" && b.Inside()[7] == 0 ? r : 0;
         },
         k.expected});
  }
  for (uint32_t size : {5u, 6u, 7u}) {
    rows.push_back({"GetString buffer of " + std::to_string(size) + " for 6",
                    [doc, size](Fixture& f) {
                      GuardedBuffer b(size);
                      uint32_t needed = 0;
                      const int32_t r = doc(f)->GetString("Name", 4, b.Text(), size, &needed);
                      if (!b.GuardsIntact() || needed != 6) return 0;
                      // A buffer that is too small keeps its fill here, whereas GetValue clears
                      // it, but `needed` is set to 6 in both outcomes.
                      if (r != PALVEX_SUCCESS) return b.All(kFill) ? r : 0;
                      std::vector<uint8_t> want(size, 0);
                      std::memcpy(want.data(), "hello", 5);
                      return b.Inside() == want ? r : 0;
                    },
                    size >= 6 ? PALVEX_SUCCESS : PALVEX_ERROR_BUFFER_TOO_SMALL});
  }
  rows.push_back({"GetString null buffer with room",
                  [doc](Fixture& f) {
                    uint32_t needed = 0;
                    const int32_t r = doc(f)->GetString("Name", 4, nullptr, 6, &needed);
                    return needed == 6 ? r : 0;
                  },
                  PALVEX_ERROR_INVALID_ARGUMENT});
  // The count is the number of entries, so the successful row expects 1 for List, whatever the
  // entry contains.
  const KeyCase sizes[] = {
      {"null key", nullptr, 4, false, PALVEX_ERROR_INVALID_ARGUMENT},
      {"key length 0", "List", 0, false, PALVEX_ERROR_INVALID_ARGUMENT},
      {"null count", "List", 4, true, PALVEX_ERROR_INVALID_ARGUMENT},
      {"key length 0xFFFFFFFF", "List", 0xFFFFFFFFu, false, PALVEX_SUCCESS},
  };
  for (const KeyCase& k : sizes) {
    rows.push_back({std::string("GetArraySize ") + k.name,
                    [doc, k](Fixture& f) {
                      int32_t count = 77;
                      const int32_t r =
                          doc(f)->GetArraySize(k.key, k.keyLength, k.nullNeeded ? nullptr : &count);
                      if (r != PALVEX_SUCCESS) return count == 77 ? r : 0;
                      return count == 1 ? r : 0;
                    },
                    k.expected});
  }
  // Two keys, each with its own length: one for the array, one for the member inside the entry.
  // The rows always ask for entry 0.
  struct SubCase {
    const char* name;
    const char* key;
    uint32_t keyLength;
    const char* sub;
    uint32_t subLength;
    bool nullNeeded;
    int32_t expected;
  };
  const SubCase subs[] = {
      {"null key", nullptr, 4, "Sub", 3, false, PALVEX_ERROR_INVALID_ARGUMENT},
      {"key length 0", "List", 0, "Sub", 3, false, PALVEX_ERROR_INVALID_ARGUMENT},
      {"null sub-key", "List", 4, nullptr, 3, false, PALVEX_ERROR_INVALID_ARGUMENT},
      {"sub-key length 0", "List", 4, "Sub", 0, false, PALVEX_ERROR_INVALID_ARGUMENT},
      {"null needed", "List", 4, "Sub", 3, true, PALVEX_ERROR_INVALID_ARGUMENT},
      {"lengths 0xFFFFFFFF", "List", 0xFFFFFFFFu, "Sub", 0xFFFFFFFFu, false, PALVEX_SUCCESS},
  };
  for (const SubCase& s : subs) {
    rows.push_back(
        {std::string("GetArrayString ") + s.name,
         [doc, s](Fixture& f) {
           GuardedBuffer b(8);
           uint32_t needed = 99;
           const int32_t r = doc(f)->GetArrayString(s.key, s.keyLength, 0, s.sub, s.subLength,
                                                    b.Text(), 8, s.nullNeeded ? nullptr : &needed);
           if (!b.GuardsIntact()) return 0;
           if (r != PALVEX_SUCCESS) return b.All(kFill) && needed == 99 ? r : 0;
           // `needed` counts a zero byte that is not written: 4 is reported, three letters are
           // stored and byte 3 keeps its fill. The text is compared with memcmp because it has no
           // terminator, and a caller has to add one itself.
           return needed == 4 && std::memcmp(b.Data(), "abc", 3) == 0 && b.Inside()[3] == kFill ? r
                                                                                                : 0;
         },
         s.expected});
  }
  // Three bytes would hold "abc", yet that size is refused, because the limit is the reported 4.
  for (uint32_t size : {3u, 4u, 5u}) {
    rows.push_back({"GetArrayString buffer of " + std::to_string(size) + " for 4",
                    [doc, size](Fixture& f) {
                      GuardedBuffer b(size);
                      uint32_t needed = 0;
                      const int32_t r =
                          doc(f)->GetArrayString("List", 4, 0, "Sub", 3, b.Text(), size, &needed);
                      if (!b.GuardsIntact() || needed != 4) return 0;
                      if (r != PALVEX_SUCCESS) return b.All(kFill) ? r : 0;
                      // The text and no zero byte: the rest keeps its contents.
                      const std::vector<uint8_t> inside = b.Inside();
                      return std::memcmp(inside.data(), "abc", 3) == 0 && inside[3] == kFill ? r
                                                                                             : 0;
                    },
                    size >= 4 ? PALVEX_SUCCESS : PALVEX_ERROR_BUFFER_TOO_SMALL});
  }
  struct Change {
    const char* name;
    const char* key;
    uint32_t keyLength;
    const char* value;
    uint32_t valueLength;
    int32_t expected;
  };
  // No row for a value length of 0 here: an empty value is allowed and has its own row below.
  const Change changes[] = {
      {"null key", nullptr, 4, "x", 1, PALVEX_ERROR_INVALID_ARGUMENT},
      {"key length 0", "Name", 0, "x", 1, PALVEX_ERROR_INVALID_ARGUMENT},
      {"null value", "Name", 4, nullptr, 1, PALVEX_ERROR_INVALID_ARGUMENT},
  };
  // Each case goes through ReplaceString and SetString, which must refuse the same arguments and
  // leave the document at its old length.
  for (const Change& c : changes) {
    rows.push_back({std::string("ReplaceString ") + c.name,
                    [doc, c](Fixture& f) {
                      return doc(f)->ReplaceString(c.key, c.keyLength, c.value, c.valueLength);
                    },
                    c.expected, false, stillThere});
    rows.push_back({std::string("SetString ") + c.name,
                    [doc, c](Fixture& f) {
                      return doc(f)->SetString(c.key, c.keyLength, c.value, c.valueLength);
                    },
                    c.expected, false, stillThere});
  }
  rows.push_back({"ReplaceString value length 0 gives an empty string",
                  [doc](Fixture& f) {
                    // The pointer is valid and the length 0, so the "x" must not be stored.
                    // Reading back then needs 1 byte, the zero alone.
                    const int32_t r = doc(f)->ReplaceString("Name", 4, "x", 0);
                    char text[4];
                    uint32_t needed = 0;
                    return doc(f)->GetString("Name", 4, text, sizeof text, &needed) == 1 &&
                                   needed == 1
                               ? r
                               : 0;
                  },
                  PALVEX_SUCCESS});
  rows.push_back({"Remove null key", [doc](Fixture& f) { return doc(f)->Remove(nullptr, 4); },
                  PALVEX_ERROR_INVALID_ARGUMENT, false, stillThere});
  rows.push_back({"Remove key length 0", [doc](Fixture& f) { return doc(f)->Remove("Name", 0); },
                  PALVEX_ERROR_INVALID_ARGUMENT, false, stillThere});
  return rows;
}

// Runs each row on its own fixture: first the call, then the port check, then `after`, and last
// the state of the engine. The EXPECT macros do not stop the loop, so one failing row does not
// hide those behind it, and the trace adds the row's name to each failure.
void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture fixture;
    EXPECT_RESULT(row.expected, row.call(fixture));
    // Must come before `after`, so that what is counted is the traffic of the row's call and not
    // that of the follow-up check.
    if (!row.reachesPort) {
      EXPECT_TRUE(fixture.PortUntouched()) << "reached the port";
    }
    EXPECT_EQ("", row.after(fixture));
    // The engine is as it was: still loaded, its lock free.
    EXPECT_TRUE(IsLoad(fixture.E()));
  }
}

// The table is built while the test runs, when the global strings it refers to have been
// constructed. As a temporary it lives until RunRows returns.
TEST(BadInputTest, Exports) { RunRows(ExportRows()); }

TEST(BadInputTest, DocumentSlots) { RunRows(DocumentRows()); }

}  // namespace
