// SetBlockData: the command on the wire, the polled wait for the printer's answer (given or
// derived from the block's size) and the results.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "answer_frames.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

using Slot = FakePort::Slot;

int32_t Store(CPalvex& engine, const std::string& name1, const std::string& name2,
              const Bytes& block, uint32_t timeout = 0) {
  return engine.SetBlockData(name1.data(), static_cast<uint32_t>(name1.size()), name2.data(),
                             static_cast<uint32_t>(name2.size()), block.data(),
                             static_cast<uint32_t>(block.size()), timeout);
}

class SetBlockDataTest : public EngineTest {};

TEST_F(SetBlockDataTest, SendsTheBlockInOneCommandThenReads) {
  port.QueueRead({PALVEX_PORT_OK, WriteAnswer("0")});
  ASSERT_RESULT(1, Store(engine, "A", "B", {0xCC}));
  EXPECT_EQ((std::vector<Bytes>{{0x1D, 0x38, 0x49, 0x0C, 0x00, 0x00, 0x00, 0x33, 0x00, 0x00, 0x41,
                                 0x00, 0x42, 0x00, 0x01, 0x00, 0x00, 0x00, 0xCC}}),
            Writes());
  EXPECT_EQ((std::vector<Slot>{Slot::PrepareSend, Slot::Write, Slot::Read}), Slots());
  // No pause between the send and the first read, and none after the answer.
  EXPECT_EQ(0u, Now());
}

TEST_F(SetBlockDataTest, LengthFieldCountsNamesAndBlock) {
  port.QueueRead({PALVEX_PORT_OK, WriteAnswer("0")});
  const Bytes block(300, 0x5A);
  ASSERT_RESULT(1, Store(engine, "name1", "ab", block));
  const Bytes written = BytesOf(port.Written());
  ASSERT_EQ(5u + 2u + 300u + 16u, written.size());
  // A + B + C + 9 = 316 = 0x13C; the data length 300 = 0x12C.
  EXPECT_EQ((Bytes{0x3C, 0x01, 0x00, 0x00}), Bytes(written.begin() + 3, written.begin() + 7));
  EXPECT_EQ(Cat(Cat({0x33, 0x00, 0x00}, BytesOf(std::string("name1"))), {0x00, 'a', 'b', 0x00}),
            Bytes(written.begin() + 7, written.begin() + 19));
  EXPECT_EQ((Bytes{0x2C, 0x01, 0x00, 0x00}), Bytes(written.begin() + 19, written.begin() + 23));
  EXPECT_EQ(block, Bytes(written.begin() + 23, written.end()));
}

struct ResultCase {
  const char* what;
  std::vector<ReadStep> reads;
  std::vector<WriteStep> writes;
  int32_t result;
  uint32_t endsAtMs;  // virtual time when SetBlockData returns
};

TEST_F(SetBlockDataTest, TurnsTheAnswerIntoTheResult) {
  const std::vector<ResultCase> cases = {
      {"accepted", {{PALVEX_PORT_OK, WriteAnswer("0")}}, {}, 1, 0},
      {"accepted with more data", {{PALVEX_PORT_OK, WriteAnswer("0ok")}}, {}, 1, 0},
      {"refused", {{PALVEX_PORT_OK, WriteAnswer("1")}}, {}, PALVEX_ERROR_WRITE_REFUSED, 0},
      {"answer without data", {{PALVEX_PORT_OK, WriteAnswer("")}}, {}, PALVEX_ERROR_NO_DATA, 0},
      // A malformed answer ends the polling at once; the link waits out its 500 ms.
      {"malformed answer",
       {{PALVEX_PORT_OK, {0x37, 0x5C, 0x30, 0x00}}},
       {},
       PALVEX_ERROR_MALFORMED,
       500},
      {"read fails", {{PALVEX_PORT_IO_FIRST, {}}}, {}, PALVEX_ERROR_PORT_IO, 500},
      // Three polls of 600 ms (the link's 100 ms reads past 500 ms) and two pauses.
      {"late answer is awaited",
       {ReadStep(PALVEX_PORT_OK, WriteAnswer("0")).AfterWrite(2500)},
       {},
       1,
       2500},
      // The send has 1000 ms; nothing is read after a failed send.
      {"send fails", {}, {{PALVEX_PORT_STATE, 0}}, PALVEX_ERROR_PORT_STATE, 1000},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.what);
    EngineRig rig;
    for (const ReadStep& step : c.reads) rig.port.QueueRead(step);
    for (const WriteStep& step : c.writes) rig.port.QueueWrite(step);
    EXPECT_RESULT(c.result, Store(rig.engine, "A", "B", {0xCC}));
    EXPECT_EQ(c.endsAtMs, rig.Now());
    if (!c.writes.empty()) {
      EXPECT_EQ(0u, rig.port.CountOf(Slot::Read));
    }
  }
}

TEST_F(SetBlockDataTest, ArgumentFailuresTouchNoPort) {
  const char* name = "A";
  const uint8_t byte = 0xCC;
  struct Case {
    const char* what;
    const char* name1;
    uint32_t name1Length;
    const char* name2;
    uint32_t name2Length;
    const uint8_t* block;
    uint32_t blockLength;
  };
  const std::vector<Case> cases = {
      {"name1 null", nullptr, 1, name, 1, &byte, 1},
      {"name1Length 0", name, 0, name, 1, &byte, 1},
      {"name2 null", name, 1, nullptr, 1, &byte, 1},
      {"name2Length 0", name, 1, name, 0, &byte, 1},
      {"blockData null", name, 1, name, 1, nullptr, 1},
      {"blockDataLength 0", name, 1, name, 1, &byte, 0},
      // Lengths whose sum the 4-byte length field cannot hold; never dereferenced.
      {"length field would wrap", name, 0xFFFFFFF0u, name, 0x10, &byte, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                  engine.SetBlockData(c.name1, c.name1Length, c.name2, c.name2Length, c.block,
                                      c.blockLength, 0));
  }
  EXPECT_TRUE(port.Calls().empty());
  EXPECT_EQ(0u, Now());
}

TEST(SetBlockDataNoPort, AnswersNoPortAtOnce) {
  EngineRig portless(EngineRig::On::NoPort);
  EXPECT_RESULT(PALVEX_ERROR_NO_ENGINE, Store(portless.engine, "A", "B", {1}));
  EXPECT_EQ(0u, portless.Now());
}

// The wait: polls of 500 ms with 500 ms pauses until more than the wait has passed since
// the send. A port whose Read lasts `readMs` (over 500) makes each poll one Read of exactly
// that length, so the checks fall at polls * readMs + (polls - 1) * 500 after the send.
// Each size has two rows: one whose check lands exactly on the wait (one more poll
// follows) and one whose first check lies 1 ms past it (no further poll), which together
// pin the wait to the millisecond.
struct WaitCase {
  const char* what;
  uint32_t blockSize;
  uint32_t timeout;
  uint32_t readMs;
  uint32_t polls;
};

TEST(SetBlockDataWait, WaitIsGivenOrDerivedFromTheSize) {
  const std::vector<WaitCase> cases = {
      {"1 MiB: a check at 10000 ms polls again", 0x100000, 0, 1000, 8},
      {"1 MiB: a check at 10001 ms stops", 0x100000, 0, 10001, 1},
      {"2 MiB: a check at 20000 ms polls again", 0x200000, 0, 3600, 6},
      {"2 MiB: a check at 20001 ms stops", 0x200000, 0, 20001, 1},
      {"2 MiB - 1: a check at 10000 ms polls again", 0x1FFFFF, 0, 1000, 8},
      {"2 MiB - 1: a check at 10001 ms stops", 0x1FFFFF, 0, 10001, 1},
      {"one byte: 10000 ms", 1, 0, 1000, 8},
      {"one byte: stops after 10001 ms", 1, 0, 10001, 1},
      {"given 20000 ms for one byte", 1, 20000, 3600, 6},
      {"given 20000 ms: stops after 20001 ms", 1, 20000, 20001, 1},
      {"given 1 ms", 0x200000, 1, 1000, 1},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.what);
    EngineRig rig;
    rig.port.SetReadAdvanceMs(c.readMs);
    const Bytes block(c.blockSize, 0x77);
    EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, Store(rig.engine, "A", "B", block, c.timeout));
    EXPECT_EQ(c.polls, rig.port.CountOf(Slot::Read));
    EXPECT_EQ(1u, rig.port.CountOf(Slot::Write));  // the block goes out once
    EXPECT_EQ(c.polls - 1, rig.PausesOf(500));
    EXPECT_EQ(c.polls * c.readMs + (c.polls - 1) * 500, rig.Now());
  }
}

}  // namespace
