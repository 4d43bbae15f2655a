// ModeIn and ModeOut: the commands sent, the check of the printer's answer, ModeIn's
// attempts over 15000 ms and ModeOut's single transaction.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "answer_frames.h"
#include "support/document_text.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

using Slot = FakePort::Slot;

struct ModeOperation {
  const char* name;
  std::function<int32_t(CPalvex&)> call;
  Bytes command;
};

const ModeOperation kModeOperations[] = {
    {"ModeIn", [](CPalvex& e) { return e.ModeIn(); }, kModeIn},
    {"ModeOut", [](CPalvex& e) { return e.ModeOut(); }, kModeOut},
};

// The answer's first data byte decides; a refusal is not retried, not even by ModeIn.
struct AnswerRow {
  const char* name;
  ByteBuffer answer;
  int32_t expected;
};

ByteBuffer AcceptedAfterLeadingBytes() {
  ByteBuffer answer{0x00, 0x41};
  answer.Append(ModeAccepted());
  return answer;
}

const AnswerRow kAnswerRows[] = {
    {"AcceptedData0", ModeAccepted(), PALVEX_SUCCESS},
    {"AcceptedData01", ModeAnswer({0x30, 0x31}), PALVEX_SUCCESS},  // only the first byte counts
    {"AcceptedAfterLeadingBytes", AcceptedAfterLeadingBytes(), PALVEX_SUCCESS},
    {"RefusedData1", ModeAnswer({0x31}), PALVEX_ERROR_MODE_REFUSED},
    {"RefusedData10", ModeAnswer({0x31, 0x30}), PALVEX_ERROR_MODE_REFUSED},
    {"NoData", ModeAnswer({}), PALVEX_ERROR_NO_DATA},
};

using AnswerCase = std::tuple<ModeOperation, AnswerRow>;
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << std::get<0>(c).name << '_' << std::get<1>(c).name;
}

class ModeAnswerCheck : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ModeAnswerCheck, SendsOneCommand) {
  const ModeOperation& operation = std::get<0>(GetParam());
  const AnswerRow& row = std::get<1>(GetParam());
  EngineRig rig;
  rig.port.QueueRead({PALVEX_PORT_OK, row.answer});
  EXPECT_RESULT(row.expected, operation.call(rig.engine));
  ASSERT_EQ(1u, rig.port.CountOf(Slot::Write));
  EXPECT_EQ(operation.command, rig.port.CallsTo(Slot::Write)[0].bytes.Bytes());
  EXPECT_EQ(50u, rig.Now());  // the pause between send and read, nothing more
}

// Named ModeIn_RefusedData1 and so on.
INSTANTIATE_TEST_SUITE_P(Modes, ModeAnswerCheck,
                         ::testing::Combine(::testing::ValuesIn(kModeOperations),
                                            ::testing::ValuesIn(kAnswerRows)),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

class ModeInTest : public EngineTest {};

// Each unanswered attempt lasts 5150 ms: the 50 ms pause, then reads until more than
// 5000 ms have passed (the last one at 5100 ms). The third attempt ends past 15000 ms.
TEST_F(ModeInTest, SilentPrinterGivesTimeOutAfterThreeAttempts) {
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, engine.ModeIn());
  EXPECT_EQ((std::vector<Bytes>{kModeIn, kModeIn, kModeIn}), Writes());
  EXPECT_EQ((std::vector<uint32_t>{0, 5150, 10300}), WriteTimes());
  EXPECT_EQ(15450u, Now());
}

// A transaction that failed (a wrong frame waits out its 5000 ms, a port failure too) is
// tried again with the same command; its code is not passed on.
TEST_F(ModeInTest, FailedTransactionIsRetried) {
  struct Row {
    ReadStep first;
  };
  const Row rows[] = {
      {ReadStep(PALVEX_PORT_OK, ByteBuffer{0x37, 0x25, 0x30, 0x00})},  // not a mode answer
      {ReadStep(PALVEX_PORT_IO_FIRST)},
      {ReadStep(PALVEX_PORT_OK, ByteBuffer{0x37, 0x5C, 0x30})},  // no terminator
  };
  for (const Row& row : rows) {
    EngineRig rig;
    // The retry first drops what the failed attempt left at the port: here nothing.
    rig.port.QueueRead(row.first).QueueRead(ReadStep(PALVEX_PORT_TIMEOUT));
    rig.port.QueueRead({PALVEX_PORT_OK, ModeAccepted()});
    EXPECT_RESULT(PALVEX_SUCCESS, rig.engine.ModeIn());
    std::vector<uint32_t> times;
    for (const FakePort::Call& call : rig.port.CallsTo(Slot::Write)) {
      EXPECT_EQ(kModeIn, call.bytes.Bytes());
      times.push_back(call.atMs);
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 5000}), times);
    EXPECT_EQ(5050u, rig.Now());
  }
}

// The third attempt starts before 15000 ms have passed; its answer counts.
TEST_F(ModeInTest, AnswerInTheThirdAttemptIsAccepted) {
  // An unanswered attempt makes 52 reads (at 50, 150, ... 5150 ms into it); each retry
  // first makes one Read that drops what is left (nothing).
  for (int i = 0; i < 2 * 52 + 2; ++i) port.QueueRead(ReadStep(PALVEX_PORT_TIMEOUT));
  port.QueueRead({PALVEX_PORT_OK, ModeAccepted()});
  EXPECT_RESULT(PALVEX_SUCCESS, engine.ModeIn());
  EXPECT_EQ((std::vector<uint32_t>{0, 5150, 10300}), WriteTimes());
  EXPECT_EQ(10350u, Now());
}

TEST_F(ModeInTest, WithoutPortObjectPausesAndTimesOut) {
  EngineRig portless(EngineRig::On::NoPort);
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, portless.engine.ModeIn());
  EXPECT_EQ(15000u, portless.Now());
  // Paced between attempts rather than spinning on the clock.
  EXPECT_EQ((std::vector<uint32_t>{5000, 5000, 5000}), portless.clock->Sleeps());
}

class ModeOutTest : public EngineTest {};

TEST_F(ModeOutTest, SilentPrinterGivesTheTransactionCodeAfterOneAttempt) {
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, engine.ModeOut());
  EXPECT_EQ(std::vector<Bytes>{kModeOut}, Writes());
  EXPECT_EQ(15150u, Now());
}

TEST_F(ModeOutTest, TransactionCodeIsPassedOnUnchanged) {
  port.QueueRead({PALVEX_PORT_OK, ByteBuffer{0x37, 0x25, 0x30, 0x00}});
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, engine.ModeOut());
  EXPECT_EQ(15000u, Now());
}

TEST_F(ModeOutTest, PortFailureIsPassedOnUnchanged) {
  port.QueueStatus(Slot::PrepareSend, PALVEX_PORT_STATE);
  EXPECT_RESULT(PALVEX_ERROR_PORT_STATE, engine.ModeOut());
  EXPECT_EQ(0u, port.CountOf(Slot::Write));
}

TEST_F(ModeOutTest, WithoutPortObjectFailsAtOnce) {
  EngineRig portless(EngineRig::On::NoPort);
  EXPECT_RESULT(PALVEX_ERROR_NO_ENGINE, portless.engine.ModeOut());
  EXPECT_EQ(0u, portless.Now());
}

}  // namespace
