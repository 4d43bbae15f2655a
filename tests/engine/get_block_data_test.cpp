// GetBlockData: the request on the wire, the double request for two block names, the
// decoding of both answer forms, the caller's buffer, and the wait derived from its size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "answer_frames.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

using Slot = FakePort::Slot;

constexpr uint32_t kUntouched = 0xDEADBEEF;  // dataLength before the call
constexpr uint8_t kFill = 0xEE;              // the caller's buffer before the call

struct Read {
  int32_t result;
  uint32_t dataLength = kUntouched;
  Bytes buffer;
};

Read Fetch(CPalvex& engine, const std::string& name1, const std::string& name2, uint32_t bufferSize,
           uint8_t raw) {
  Read read;
  read.buffer.assign(bufferSize, kFill);
  read.result = engine.GetBlockData(name1.data(), static_cast<uint32_t>(name1.size()), name2.data(),
                                    static_cast<uint32_t>(name2.size()), read.buffer.data(),
                                    bufferSize, &read.dataLength, raw);
  return read;
}

Bytes Padded(Bytes block, size_t size) {
  block.resize(size, 0x00);
  return block;
}

class GetBlockDataTest : public EngineTest {};

TEST_F(GetBlockDataTest, RequestCarriesTheFormByte) {
  struct Case {
    uint8_t raw;
    uint8_t formByte;
  };
  for (const Case c : {Case{0, 0x01}, Case{1, 0x00}, Case{2, 0x01}, Case{255, 0x01}}) {
    SCOPED_TRACE(static_cast<int>(c.raw));
    EngineRig rig;
    Fetch(rig.engine, "A", "B", 8, c.raw);
    ASSERT_EQ(1u, rig.Writes().size());
    EXPECT_EQ((Bytes{0x1D, 0x28, 0x49, 0x08, 0x00, 0x34, 0x00, c.formByte, 0x00, 0x41, 0x00, 0x42,
                     0x00}),
              rig.Writes()[0]);
  }
}

TEST_F(GetBlockDataTest, SendsOnceThenReadsWithoutPause) {
  port.QueueRead({PALVEX_PORT_OK, HexAnswer("41")});
  const Read read = Fetch(engine, "A", "B", 4, 0);
  EXPECT_RESULT(1, read.result);
  EXPECT_EQ((std::vector<Slot>{Slot::PrepareSend, Slot::Write, Slot::Read}), Slots());
  EXPECT_EQ(0u, Now());
}

// Two block names need the request twice; the name ends at its first zero byte.
TEST_F(GetBlockDataTest, SpecialNamesAreRequestedTwice) {
  struct Case {
    const char* what;
    std::string name1;
    std::string name2;
    size_t sends;
  };
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {"BeaconCtl", "A", "BeaconCtl", 2},
      {"SupportPrinterInfo", "A", "SupportPrinterInfo", 2},
      {"BeaconCtl with its zero byte counted", "A", "BeaconCtl\0"s, 2},
      {"SupportPrinterInfo with its zero byte counted", "A", "SupportPrinterInfo\0"s, 2},
      {"bytes after the zero byte", "A", "BeaconCtl\0xyz"s, 2},
      {"another name", "A", "Logo", 1},
      {"a prefix of the name", "A", "BeaconCt", 1},
      {"the name and more", "A", "BeaconCtlX", 1},
      {"other case", "A", "beaconctl", 1},
      {"zero byte first", "A", "\0BeaconCtl"s, 1},
      {"special name as name1 only", "BeaconCtl", "B", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineRig rig;
    rig.port.QueueRead({PALVEX_PORT_OK, HexAnswer("41")});
    EXPECT_RESULT(1, Fetch(rig.engine, c.name1, c.name2, 4, 0).result);
    const std::vector<Bytes> writes = rig.Writes();
    ASSERT_EQ(c.sends, writes.size());
    EXPECT_EQ(writes.front(), writes.back());
    std::vector<Slot> expected;
    for (size_t i = 0; i < c.sends; ++i) {
      expected.push_back(Slot::PrepareSend);
      expected.push_back(Slot::Write);
    }
    expected.push_back(Slot::Read);
    EXPECT_EQ(expected, rig.Slots());
  }
}

TEST_F(GetBlockDataTest, SecondSendDecides) {
  struct Case {
    const char* what;
    uint32_t first;
    uint32_t second;
    int32_t result;
    size_t reads;
    uint32_t endsAtMs;
  };
  const std::vector<Case> cases = {
      // A failed send waits out its 1000 ms; the second one still goes out.
      {"first fails, second succeeds", PALVEX_PORT_STATE, PALVEX_PORT_OK, 1, 1, 1000},
      {"first succeeds, second fails", PALVEX_PORT_OK, PALVEX_PORT_STATE, PALVEX_ERROR_PORT_STATE,
       0, 1000},
      {"both fail", PALVEX_PORT_IO_FIRST, PALVEX_PORT_STATE, PALVEX_ERROR_PORT_STATE, 0, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineRig rig;
    // A failing Write takes nothing; a succeeding one takes all it is given.
    for (const uint32_t status : {c.first, c.second}) {
      rig.port.QueueWrite(status == PALVEX_PORT_OK ? WriteStep() : WriteStep(status, 0));
    }
    rig.port.QueueRead({PALVEX_PORT_OK, HexAnswer("41")});
    const Read read = Fetch(rig.engine, "A", "BeaconCtl", 4, 0);
    EXPECT_RESULT(c.result, read.result);
    EXPECT_EQ(c.reads, rig.port.CountOf(Slot::Read));
    EXPECT_EQ(c.endsAtMs, rig.Now());
    if (c.result != 1) {
      EXPECT_EQ(Bytes(4, 0x00), read.buffer);
      EXPECT_EQ(kUntouched, read.dataLength);
    }
  }
}

// How the answer becomes the block. The form that arrived decides, not the one asked for.
struct DecodeCase {
  const char* what;
  uint8_t raw;
  ByteBuffer answer;
  int32_t result;
  uint32_t dataLength;
  Bytes block;
};

TEST_F(GetBlockDataTest, DecodesTheFormThatArrived) {
  const std::vector<DecodeCase> cases = {
      {"hex, mixed case", 0, HexAnswer("0aFF"), 1, 2, {0x0A, 0xFF}},
      {"hex, every digit",
       0,
       HexAnswer("0123456789abcdefABCDEF"),
       1,
       11,
       {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF}},
      {"hex, a zero byte", 0, HexAnswer("00"), 1, 1, {0x00}},
      {"hex asked with another raw value", 7, HexAnswer("7f"), 1, 1, {0x7F}},
      {"plain bytes, zero bytes kept",
       1,
       RawAnswer({0x01, 0x00, 0x02, 0x00}),
       1,
       4,
       {0x01, 0x00, 0x02, 0x00}},
      {"plain bytes asked, hex answered", 1, HexAnswer("0aFF"), 1, 2, {0x0A, 0xFF}},
      {"hex answer without data", 0, HexAnswer(""), PALVEX_ERROR_NO_DATA, 0, {}},
      // Text that cannot be hexadecimal is a malformed answer, not a block.
      {"hex of odd length", 0, HexAnswer("0aF"), PALVEX_ERROR_MALFORMED, 0, {}},
      {"hex with a non-digit", 0, HexAnswer("0G"), PALVEX_ERROR_MALFORMED, 0, {}},
      {"hex with a space", 0, HexAnswer("0a F"), PALVEX_ERROR_MALFORMED, 0, {}},
      {"plain bytes asked, plain hex odd", 1, HexAnswer("abc"), PALVEX_ERROR_MALFORMED, 0, {}},
      // Found after the bytes before it were decoded: none of them may stay behind.
      {"hex with a non-digit at its end",
       0,
       HexAnswer("0102030405G0"),
       PALVEX_ERROR_MALFORMED,
       0,
       {}},
      // Bad text is reported as such even when the block would not fit either.
      {"hex too long for the buffer and bad",
       0,
       HexAnswer(std::string(40, '1') + "0G"),
       PALVEX_ERROR_MALFORMED,
       0,
       {}},
      {"hex too long for the buffer",
       0,
       HexAnswer(std::string(40, '1')),
       PALVEX_ERROR_BUFFER_TOO_SMALL,
       20,
       {}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EngineRig rig;
    rig.port.QueueRead({PALVEX_PORT_OK, c.answer});
    const Read read = Fetch(rig.engine, "A", "B", 16, c.raw);
    EXPECT_RESULT(c.result, read.result);
    EXPECT_EQ(c.dataLength, read.dataLength);
    EXPECT_EQ(Padded(c.block, 16), read.buffer);
  }
}

// The characters on either side of each digit range, and one with the high bit set, are
// no digits.
TEST_F(GetBlockDataTest, CharactersBesideTheDigitsAreRefused) {
  for (const char c : std::string("/:@G`g\xB0", 7) + std::string(1, '\0')) {
    SCOPED_TRACE(static_cast<int>(static_cast<uint8_t>(c)));
    EngineRig rig;
    rig.port.QueueRead({PALVEX_PORT_OK, HexAnswer(std::string("41") + c + "1")});
    const Read read = Fetch(rig.engine, "A", "B", 4, 0);
    EXPECT_RESULT(PALVEX_ERROR_MALFORMED, read.result);
    EXPECT_EQ(0u, read.dataLength);
    EXPECT_EQ(Bytes(4, 0x00), read.buffer);
  }
}

TEST_F(GetBlockDataTest, BufferTooSmallTellsTheLengthAndCopiesNothing) {
  struct Case {
    const char* what;
    uint8_t raw;
    ByteBuffer answer;
    uint32_t bufferSize;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {"hex, one byte short", 0, HexAnswer("01020304"), 3, PALVEX_ERROR_BUFFER_TOO_SMALL},
      {"plain, one byte short", 1, RawAnswer({1, 2, 3, 4}), 3, PALVEX_ERROR_BUFFER_TOO_SMALL},
      {"hex, exactly the size", 0, HexAnswer("01020304"), 4, 1},
      {"plain, exactly the size", 1, RawAnswer({1, 2, 3, 4}), 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineRig rig;
    rig.port.QueueRead({PALVEX_PORT_OK, c.answer});
    const Read read = Fetch(rig.engine, "A", "B", c.bufferSize, c.raw);
    EXPECT_RESULT(c.result, read.result);
    EXPECT_EQ(4u, read.dataLength);
    const Bytes expected = c.result == 1 ? Bytes{1, 2, 3, 4} : Bytes(c.bufferSize, 0x00);
    EXPECT_EQ(expected, read.buffer);
  }
}

// Failures of the exchange: the buffer is cleared, dataLength is left alone.
TEST_F(GetBlockDataTest, ExchangeFailuresLeaveAClearedBuffer) {
  struct Case {
    const char* what;
    uint8_t raw;
    std::vector<ReadStep> reads;
    int32_t result;
    uint32_t endsAtMs;
  };
  const std::vector<Case> cases = {
      // The read waits 10000 ms for a buffer of up to 1 MiB; a failed transaction waits
      // out its time-out, so a malformed answer shows the wait to the millisecond.
      {"malformed answer",
       0,
       {{PALVEX_PORT_OK, {0x3F, 0x20, 0x30, 0x00}}},
       PALVEX_ERROR_MALFORMED,
       10000},
      {"plain form to a hex request",
       0,
       {{PALVEX_PORT_OK, RawAnswer({1})}},
       PALVEX_ERROR_MALFORMED,
       10000},
      {"read fails", 1, {{PALVEX_PORT_STATE, {}}}, PALVEX_ERROR_PORT_STATE, 10000},
      // Silent: the link's 100 ms reads run until more than 10000 ms have passed.
      {"silent printer", 0, {}, PALVEX_ERROR_TIMEOUT, 10100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineRig rig;
    for (const ReadStep& step : c.reads) rig.port.QueueRead(step);
    const Read read = Fetch(rig.engine, "A", "B", 8, c.raw);
    EXPECT_RESULT(c.result, read.result);
    EXPECT_EQ(Bytes(8, 0x00), read.buffer);
    EXPECT_EQ(kUntouched, read.dataLength);
    EXPECT_EQ(c.endsAtMs, rig.Now());
  }
}

// The read's wait comes from bufferSize: 10000 ms per whole MiB, at least 10000 ms.
TEST(GetBlockDataWait, ReadWaitIsDerivedFromTheBufferSize) {
  struct Case {
    uint32_t bufferSize;
    uint32_t waitMs;
  };
  for (const Case c : {Case{1, 10000}, Case{0x100000, 10000}, Case{0x1FFFFF, 10000},
                       Case{0x200000, 20000}, Case{0x500000 + 7, 50000}}) {
    SCOPED_TRACE(c.bufferSize);
    EngineRig rig;
    rig.port.QueueRead({PALVEX_PORT_OK, {0x3F, 0x20, 0x30, 0x00}});  // malformed
    EXPECT_RESULT(PALVEX_ERROR_MALFORMED, Fetch(rig.engine, "A", "B", c.bufferSize, 0).result);
    EXPECT_EQ(c.waitMs, rig.Now());
  }
}

TEST_F(GetBlockDataTest, ArgumentFailuresTouchNothing) {
  const char* name = "A";
  Bytes buffer(4, kFill);
  uint32_t dataLength = kUntouched;
  struct Case {
    const char* what;
    const char* name1;
    uint32_t name1Length;
    const char* name2;
    uint32_t name2Length;
    uint8_t* buffer;
    uint32_t bufferSize;
    uint32_t* dataLength;
  };
  const std::vector<Case> cases = {
      {"name1 null", nullptr, 1, name, 1, buffer.data(), 4, &dataLength},
      {"name1Length 0", name, 0, name, 1, buffer.data(), 4, &dataLength},
      {"name2 null", name, 1, nullptr, 1, buffer.data(), 4, &dataLength},
      {"name2Length 0", name, 1, name, 0, buffer.data(), 4, &dataLength},
      {"buffer null", name, 1, name, 1, nullptr, 4, &dataLength},
      {"bufferSize 0", name, 1, name, 1, buffer.data(), 0, &dataLength},
      {"dataLength null", name, 1, name, 1, buffer.data(), 4, nullptr},
      // Names the 2-byte length field cannot count (A + B + 6 > 0xFFFF); never read.
      {"names too long", name, 0xFFF0, name, 0x0A, buffer.data(), 4, &dataLength},
      {"names far too long", name, 0xFFFFFFFFu, name, 0xFFFFFFFFu, buffer.data(), 4, &dataLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                  engine.GetBlockData(c.name1, c.name1Length, c.name2, c.name2Length, c.buffer,
                                      c.bufferSize, c.dataLength, 0));
  }
  EXPECT_TRUE(port.Calls().empty());
  EXPECT_EQ(Bytes(4, kFill), buffer);
  EXPECT_EQ(kUntouched, dataLength);
}

TEST_F(GetBlockDataTest, LongestNamesFillTheLengthField) {
  // A + B + 6 = 0xFFFF: the largest count the field holds.
  const std::string name1(0xFFF8, 'n');
  port.QueueRead({PALVEX_PORT_OK, HexAnswer("41")});
  EXPECT_RESULT(1, Fetch(engine, name1, "B", 4, 0).result);
  const Bytes written = BytesOf(port.Written());
  ASSERT_EQ(0xFFF8u + 1u + 11u, written.size());
  EXPECT_EQ((Bytes{0x1D, 0x28, 0x49, 0xFF, 0xFF}), Bytes(written.begin(), written.begin() + 5));
}

TEST(GetBlockDataNoPort, AnswersNoPortWithAClearedBuffer) {
  EngineRig portless(EngineRig::On::NoPort);
  const Read read = Fetch(portless.engine, "A", "B", 4, 0);
  EXPECT_RESULT(PALVEX_ERROR_NO_ENGINE, read.result);
  EXPECT_EQ(Bytes(4, 0x00), read.buffer);
  EXPECT_EQ(kUntouched, read.dataLength);
}

}  // namespace
