// TransactWithStatus: the caller's command and a status request in one send, the answers
// offered to the status parser first, and the port drained before and after.
#include <gtest/gtest.h>

#include "commands/real_time_parser.h"
#include "link/engine_base.h"
#include "link_fixture.h"
#include "support/result_assert.h"

namespace {

using Slot = FakePort::Slot;

const ByteBuffer kCommand{0x10, 0x14, 0x08};
const ByteBuffer kStatusRequest{0x1D, 0x72, 0x01};

class TransactWithStatusTest : public LinkTest {
 protected:
  // An answer that arrives only after the send, so that the first drain leaves it alone.
  void QueueAnswer(ByteBuffer bytes) {
    port.QueueRead(ReadStep(PALVEX_PORT_OK, bytes).AfterWrite(10));
  }

  StubCommand command{kCommand};
};

TEST_F(TransactWithStatusTest, SendsCommandAndStatusRequestInOneWrite) {
  QueueAnswer({0x37, 0x25, 'x', 0x00});
  ScriptedParser parser({1});
  EXPECT_RESULT(PALVEX_SUCCESS, link.TransactWithStatus(&command, &parser));

  const auto writes = port.CallsTo(Slot::Write);
  ASSERT_EQ(1u, writes.size());
  ByteBuffer expected = kCommand;
  expected.Append(kStatusRequest);
  EXPECT_TRUE(writes[0].bytes == expected);
}

TEST_F(TransactWithStatusTest, StatusByteAloneIsNoAnswerForTheCaller) {
  QueueAnswer({0x0C});
  ScriptedParser parser({1});
  EXPECT_RESULT(-9995, link.TransactWithStatus(&command, &parser));
  EXPECT_TRUE(parser.seen.empty());  // the status parser took it first
}

TEST_F(TransactWithStatusTest, CallersParserGetsWhatTheStatusParserRejects) {
  struct Row {
    ByteBuffer answer;
    int32_t expected;
  };
  const Row rows[] = {
      {{0x37, 0x25, 0x30, 0x00}, 1},  // accepted with data
      {{0x37, 0x25, 0x00}, -9995},    // accepted, but no data
      {{0x90}, -9991},                // neither accepts: the caller's code
  };
  for (const Row& row : rows) {
    LinkRig rig;
    rig.port.QueueRead(ReadStep(PALVEX_PORT_OK, row.answer).AfterWrite(10));
    CRealTimeParser parser;
    parser.SetFunction(8);
    EXPECT_RESULT(row.expected, rig.link.TransactWithStatus(&command, &parser));
  }
}

TEST_F(TransactWithStatusTest, DrainsWaitingBytesBeforeAndReadsOnceAfter) {
  port.QueueRead({PALVEX_PORT_OK, {0xEE}}).QueueRead({PALVEX_PORT_OK, {0xEF}});
  QueueAnswer({0x37, 0x25, 'x', 0x00});
  ScriptedParser parser({1});
  EXPECT_RESULT(PALVEX_SUCCESS, link.TransactWithStatus(&command, &parser));

  ASSERT_EQ(1u, parser.seen.size());
  EXPECT_TRUE(parser.seen[0] == (ByteBuffer{0x37, 0x25, 'x', 0x00}));
  // Two stale answers and the empty Read that ends the drain; the send; the answer; one
  // more drain.
  std::vector<Slot> order;
  for (const auto& call : port.Calls()) order.push_back(call.slot);
  const std::vector<Slot> expected{Slot::Read,  Slot::Read, Slot::Read, Slot::PrepareSend,
                                   Slot::Write, Slot::Read, Slot::Read};
  EXPECT_EQ(expected, order);
  EXPECT_EQ(0u, port.CallsTo(Slot::Read)[2].reported);
}

TEST_F(TransactWithStatusTest, SilentPrinterTimesOutAfterTheOneMillisecondTransaction) {
  ScriptedParser parser({1});
  EXPECT_RESULT(-64, link.TransactWithStatus(&command, &parser));
  // Drain at 0; the transaction's Reads at 50 and 150; the last drain at 150.
  const auto reads = port.CallsTo(Slot::Read);
  ASSERT_EQ(4u, reads.size());
  EXPECT_EQ(50u, reads[1].atMs);
  EXPECT_EQ(150u, reads[2].atMs);
  EXPECT_EQ(150u, Now());
}

TEST_F(TransactWithStatusTest, MissingCommandOrParserTouchesNoPort) {
  ScriptedParser parser({1});
  EXPECT_RESULT(-5000, link.TransactWithStatus(nullptr, &parser));
  EXPECT_RESULT(-5000, link.TransactWithStatus(&command, nullptr));
  EXPECT_TRUE(port.Calls().empty());
}

TEST(TransactWithStatusWithoutPort, AnswersNoPortObject) {
  auto clock = MakeVirtualClock();
  CEngineBase link(nullptr, clock);
  StubCommand command({1});
  ScriptedParser parser({1});
  EXPECT_RESULT(-9998, link.TransactWithStatus(&command, &parser));
  EXPECT_EQ(0u, clock->Elapsed());
}

}  // namespace
