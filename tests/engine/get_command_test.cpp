// GetCommand: the bytes of each kind, the size protocol, and the argument failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "answer_frames.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

// Differs from 0x00, so a byte that was cleared can be told from one that was never touched.
constexpr uint8_t kFill = 0xEE;  // what the caller's buffer holds before the call

// Owns the strings and the block that Params() points into.
struct Record {
  std::string name1;
  std::string name2;
  Bytes block;
  // The pointers borrow this record's storage, so the result is usable only while the record lives
  // unchanged. Lengths leave out the strings' terminators.
  BlockCommandParams Params() const {
    return BlockCommandParams{name1.data(), static_cast<uint32_t>(name1.size()),
                              name2.data(), static_cast<uint32_t>(name2.size()),
                              block.data(), static_cast<uint32_t>(block.size())};
  }
};

// Engines without a port object and never loaded: GetCommand needs neither.
class GetCommandTest : public PortlessEngineTest {};

struct BuildCase {
  const char* what;
  uint8_t kind;
  // The kind 50 row passes 0x77 and expects it nowhere in the frame; kind 51 carries the value as
  // the third byte after the length field.
  uint8_t parameter;
  Bytes data;     // kind 50: the bytes to wrap
  Record record;  // kind 51
  // The four bytes after 1D 38 49 count what follows them, low byte first. Kind 50 adds 2 to the
  // data: 7 bytes of JSON give 0x09. Kind 51 adds 7 (kind, zero, parameter, 4-byte block length):
  // 2 + 3 + 4 + 7 gives 0x10.
  Bytes expected;
};

TEST_F(GetCommandTest, BuildsEachKindIntoTheStartOfAClearedBuffer) {
  const std::vector<BuildCase> cases = {
      {"setting-mode entry", 0, 0x77, {}, {}, kModeIn},
      {"setting-mode exit", 1, 0x77, {}, {}, kModeOut},
      {"device information, one byte",
       50,
       0x77,
       {0xAA},
       {},
       {0x1D, 0x38, 0x49, 0x03, 0x00, 0x00, 0x00, 0x32, 0x00, 0xAA}},
      {"device information, JSON text",
       50,
       0,
       BytesOf(std::string("{\"a\":1}")),
       {},
       Cat({0x1D, 0x38, 0x49, 0x09, 0x00, 0x00, 0x00, 0x32, 0x00},
           BytesOf(std::string("{\"a\":1}")))},
      {"block, no separators",
       51,
       0x05,
       {},
       {"A", "B", {0xCC}},
       {0x1D, 0x38, 0x49, 0x0A, 0x00, 0x00, 0x00, 0x33, 0x00, 0x05, 0x41, 0x42, 0x01, 0x00, 0x00,
        0x00, 0xCC}},
      {"block, longer strings",
       51,
       0x00,
       {},
       {"ab", "xyz", {1, 2, 3, 4}},
       {0x1D, 0x38, 0x49, 0x10, 0x00, 0x00, 0x00, 0x33, 0x00, 0x00, 'a', 'b',
        'x',  'y',  'z',  0x04, 0x00, 0x00, 0x00, 1,    2,    3,    4}},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Built for each row, though only kind 51 passes it on; it has to outlive the call because
    // data may point at it.
    const BlockCommandParams params = c.record.Params();
    const void* data =
        c.kind == 51 ? static_cast<const void*>(&params) : static_cast<const void*>(c.data.data());
    // For kind 51 this is the size of the parameter struct, not of the strings or block it points
    // to.
    const uint32_t dataLength = c.kind == 51 ? sizeof params : static_cast<uint32_t>(c.data.size());
    // Five spare bytes make the capacity larger than the command, so the clearing beyond the
    // command's end can be checked.
    Bytes buffer(c.expected.size() + 5, kFill);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    ASSERT_RESULT(1,
                  engine.GetCommand(c.kind, c.parameter, data, dataLength, buffer.data(), &size));
    EXPECT_EQ(size, c.expected.size());
    EXPECT_EQ(c.expected, Bytes(buffer.begin(), buffer.begin() + size));
    // These bytes held kFill before the call: clearing covers the whole capacity, not just the
    // command. The 10-byte frame in a 15-byte buffer leaves bytes 10 to 14 zero.
    EXPECT_EQ(Bytes(5, 0x00), Bytes(buffer.begin() + size, buffer.end()));
  }
}

TEST_F(GetCommandTest, KindsZeroAndOneIgnoreDataAndLength) {
  Bytes buffer(12);
  uint32_t size = 12;
  ASSERT_RESULT(1, engine.GetCommand(0, 0, nullptr, 0, buffer.data(), &size));
  EXPECT_EQ(kModeIn, buffer);
  const uint8_t junk[3] = {9, 9, 9};
  // size still holds the 12 returned by the first call and serves as the capacity here.
  ASSERT_RESULT(1, engine.GetCommand(1, 0, junk, 3, buffer.data(), &size));
  EXPECT_EQ(kModeOut, buffer);
}

// The size value: capacity on entry, the command's length on return, whether or not the
// command fits.
struct SizeCase {
  const char* what;
  bool withBuffer;
  uint32_t capacity;
  int32_t result;
  // False means the buffer is expected to hold zeros up to its capacity, without any part of the
  // command.
  bool copied;
};

TEST_F(GetCommandTest, SizeValueTellsTheLengthWhateverTheCapacity) {
  // With no buffer, the capacity picks the error: 0 is too small for the 12 bytes and reads as a
  // size query, while 12 or 1000 would be enough, so the null pointer itself is the fault.
  const std::vector<SizeCase> cases = {
      {"size query: no buffer, capacity 0", false, 0, PALVEX_ERROR_BUFFER_TOO_SMALL, false},
      {"no buffer but room enough", false, 12, PALVEX_ERROR_INVALID_ARGUMENT, false},
      {"no buffer, capacity far larger", false, 1000, PALVEX_ERROR_INVALID_ARGUMENT, false},
      {"capacity exactly the length", true, 12, PALVEX_SUCCESS, true},
      {"one byte short", true, 11, PALVEX_ERROR_BUFFER_TOO_SMALL, false},
      {"capacity 0 with a buffer", true, 0, PALVEX_ERROR_BUFFER_TOO_SMALL, false},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // One guard byte past the capacity shows that nothing beyond it is touched.
    Bytes buffer(c.capacity + 1, kFill);
    uint32_t size = c.capacity;
    EXPECT_RESULT(c.result, engine.GetCommand(0, 0, nullptr, 0,
                                              c.withBuffer ? buffer.data() : nullptr, &size));
    EXPECT_EQ(12u, size);
    // A buffer that is too short is still cleared: capacity 11 gives eleven zeros and then the
    // guard byte, capacity 0 the guard byte alone.
    Bytes expected(c.capacity, 0x00);
    // Replacing all the zeros is right only because the copied row's capacity equals the command's
    // length.
    if (c.copied) expected = kModeIn;
    expected.push_back(kFill);
    if (c.withBuffer) {
      EXPECT_EQ(expected, buffer);
    }
  }
}

// Without a size there is no known capacity, so the buffer can't be cleared as it is in the other
// failures.
TEST_F(GetCommandTest, NullSizeTouchesNothing) {
  Bytes buffer(16, kFill);
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                engine.GetCommand(0, 0, nullptr, 0, buffer.data(), nullptr));
  EXPECT_EQ(Bytes(16, kFill), buffer);
}

// Failures found after the buffer was cleared: the size value keeps its value.
struct FailureCase {
  const char* what;
  uint8_t kind;
  bool withData;        // kind 50: the data; kind 51: the record
  uint32_t dataLength;  // kind 51: only tested for 0
  // Counts the fields in the order name1, name1Length, name2, name2Length, blockData,
  // blockDataLength, as the switch below maps them.
  int zeroField;        // kind 51: index of the record field set to 0 (-1: none)
  int32_t result;
};

TEST_F(GetCommandTest, FailuresClearTheBufferAndKeepTheSize) {
  // The unsupported kinds sit right beside the supported 0, 1, 50 and 51, with 255 as the largest
  // value a byte can hold.
  const std::vector<FailureCase> cases = {
      {"kind 2", 2, true, 1, -1, PALVEX_ERROR_UNSUPPORTED},
      {"kind 49", 49, true, 1, -1, PALVEX_ERROR_UNSUPPORTED},
      {"kind 52", 52, true, 1, -1, PALVEX_ERROR_UNSUPPORTED},
      {"kind 255", 255, true, 1, -1, PALVEX_ERROR_UNSUPPORTED},
      {"kind 50, null data", 50, false, 4, -1, PALVEX_ERROR_INVALID_ARGUMENT},
      {"kind 50, length 0", 50, true, 0, -1, PALVEX_ERROR_INVALID_ARGUMENT},
      {"kind 51, null record", 51, false, 24, -1, PALVEX_ERROR_INVALID_ARGUMENT},
      {"kind 51, dataLength 0", 51, true, 0, -1, PALVEX_ERROR_INVALID_ARGUMENT},
      {"kind 51, name1 null", 51, true, 24, 0, PALVEX_ERROR_INVALID_ARGUMENT},
      {"kind 51, name1Length 0", 51, true, 24, 1, PALVEX_ERROR_INVALID_ARGUMENT},
      {"kind 51, name2 null", 51, true, 24, 2, PALVEX_ERROR_INVALID_ARGUMENT},
      {"kind 51, name2Length 0", 51, true, 24, 3, PALVEX_ERROR_INVALID_ARGUMENT},
      {"kind 51, blockData null", 51, true, 24, 4, PALVEX_ERROR_INVALID_ARGUMENT},
      {"kind 51, blockDataLength 0", 51, true, 24, 5, PALVEX_ERROR_INVALID_ARGUMENT},
  };
  const Bytes bytes = {0xAA, 0xBB, 0xCC, 0xDD};
  const Record record{"A", "B", {0xCC}};
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row, so a field zeroed for one case doesn't carry over into the next.
    BlockCommandParams params = record.Params();
    switch (c.zeroField) {
      case 0: params.name1 = nullptr; break;
      case 1: params.name1Length = 0; break;
      case 2: params.name2 = nullptr; break;
      case 3: params.name2Length = 0; break;
      case 4: params.blockData = nullptr; break;
      case 5: params.blockDataLength = 0; break;
      default: break;
    }
    const void* data = nullptr;
    if (c.withData) {
      data =
          c.kind == 51 ? static_cast<const void*>(&params) : static_cast<const void*>(bytes.data());
    }
    // The buffer is really 40 bytes but declared as 30, so clearing past the stated capacity would
    // show in the last 10.
    Bytes buffer(40, kFill);
    uint32_t size = 30;  // only the first 30 bytes are the caller's to clear
    EXPECT_RESULT(c.result, engine.GetCommand(c.kind, 0, data, c.dataLength, buffer.data(), &size));
    // Unlike a buffer that is too small, these failures report no command length; the capacity
    // passed in stays.
    EXPECT_EQ(30u, size);
    EXPECT_EQ(Bytes(30, 0x00), Bytes(buffer.begin(), buffer.begin() + 30));
    EXPECT_EQ(Bytes(10, kFill), Bytes(buffer.begin() + 30, buffer.end()));
  }
}

// Lengths whose command the 4-byte length field could not count are refused before any
// byte is read: the pointers below are never dereferenced.
TEST_F(GetCommandTest, LengthsBeyondTheLengthFieldAreRefused) {
  // A single real byte stands behind the huge lengths, so reading as far as they claim would run
  // out of bounds.
  const uint8_t one = 0x41;
  Bytes buffer(8, kFill);
  uint32_t size = 8;
  // Kind 50 counts two bytes besides the data, and 0xFFFFFFFE + 2 is 0x100000000, which wraps to 0
  // in 32 bits.
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                engine.GetCommand(50, 0, &one, 0xFFFFFFFEu, buffer.data(), &size));
  const char* name = "A";
  // 0xFFFFFFF0 + 0x10 + 4 + 7 exceeds 0xFFFFFFFF.
  const BlockCommandParams params{name, 0xFFFFFFF0u, name, 0x10, &one, 4};
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                engine.GetCommand(51, 0, &params, sizeof params, buffer.data(), &size));
  // Checked after both calls: the first must leave the 8 in place, since the second takes it as
  // its capacity.
  EXPECT_EQ(8u, size);
  EXPECT_EQ(Bytes(8, 0x00), buffer);
}

}  // namespace
