// SendBytes: pieces of at most 0x400000 bytes, retries while busy, the end of a send.
#include <gtest/gtest.h>

#include <ostream>

#include "link/engine_base.h"
#include "link_fixture.h"
#include "support/engine_peer.h"
#include "support/result_assert.h"
#include "support/row_name.h"

namespace {

using Slot = FakePort::Slot;

ByteBuffer Pattern(size_t size) {
  ByteBuffer bytes;
  bytes.Resize(size);
  // Multiplying by 7 alone would repeat every 256 bytes, and the piece limit is a multiple of 256.
  // The i / 251 term breaks that: byte 0 is 0, but byte 0x400000 is 70, so a second Write that
  // wrongly began at the start again would be noticed.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Gives the send tests a suite name of their own and is the base of SendEndTest.
class SendTest : public LinkTest {};

TEST_F(SendTest, LargeSendGoesOutInTwoWritesOfTheLimitAndTheRest) {
  const ByteBuffer bytes = Pattern(0x400000 + 1);
  EXPECT_RESULT(PALVEX_SUCCESS, link.SendBytes(bytes, 1000));

  const auto writes = port.CallsTo(Slot::Write);
  ASSERT_EQ(2u, writes.size());
  EXPECT_EQ(0x400000u, writes[0].size);
  EXPECT_EQ(1u, writes[1].size);
  EXPECT_EQ(bytes[0x400000], writes[1].bytes[0]);
  EXPECT_TRUE(port.Written() == bytes);
  // The port is prepared once for the whole send, before the first Write, and not again for each
  // piece.
  EXPECT_EQ(1u, port.CountOf(Slot::PrepareSend));
  EXPECT_EQ(Slot::PrepareSend, port.Calls().front().slot);
}

TEST_F(SendTest, EveryWriteGetsTheRestFromWhereThePortStopped) {
  const ByteBuffer bytes = Pattern(10);
  // Of 10 bytes the first Write takes 4 and leaves 6; the busy one still takes 3 and leaves 3; the
  // last step names no count and takes all it is given. Bytes taken by a busy Write count as sent,
  // and offering them again would duplicate them at the printer.
  port.QueueWrite({PALVEX_PORT_OK, 4})
      .QueueWrite({PALVEX_PORT_BUSY, 3})
      .QueueWrite({PALVEX_PORT_OK});
  EXPECT_RESULT(PALVEX_SUCCESS, link.SendBytes(bytes, 1000));

  const auto writes = port.CallsTo(Slot::Write);
  ASSERT_EQ(3u, writes.size());
  const uint32_t given[] = {10, 6, 3};
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(given[i], writes[i].size) << i;
    EXPECT_EQ(0u, writes[i].countOnEntry) << i;
    EXPECT_EQ(100u, writes[i].timeoutMs) << i;
  }
  EXPECT_TRUE(port.Written() == bytes);
  EXPECT_EQ(std::vector<uint32_t>{100}, clock->Sleeps());  // only after the busy one
}

// How a send ends when the port keeps answering one status (after `busyAnswers` busy ones).
struct EndCase {
  const char* name;
  uint32_t timeoutMs;
  uint32_t busyAnswers;  // busy Writes before the final one
  WriteStep final;
  int32_t expected;
  uint32_t returnsAtMs;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// Combines the send fixture with a parameter, in the same way as ReceiveEndTest does for receives.
class SendEndTest : public SendTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SendEndTest, EndsWithTheExpectedCodeAtTheExpectedTime) {
  const EndCase& c = GetParam();
  for (uint32_t i = 0; i < c.busyAnswers; ++i) port.QueueWrite({PALVEX_PORT_BUSY, 0});
  // Far more steps than a case uses up, so the script cannot run dry and let the fake port's
  // default answer decide the result.
  for (int i = 0; i < 200; ++i) port.QueueWrite(c.final);

  EXPECT_RESULT(c.expected, link.SendBytes(Pattern(5), c.timeoutMs));
  EXPECT_EQ(c.returnsAtMs, Now());
}

// A retry follows 100 ms after a busy answer, and time is up only when more than the time-out has
// passed. Three busy answers put the aborted Write at 300: with a time-out of 300 it is still in
// time and gives -71, with 250 it is late and gives -64. Unlike a receive, a send with time-out 0
// does get a second Write, at 100, because 0 is not more than 0. A Write with status 0 that takes
// no byte is retried like a busy one, which keeps a stuck port from looping forever.
INSTANTIATE_TEST_SUITE_P(
    Statuses, SendEndTest,
    ::testing::Values(
        EndCase{"AbortedWhileTimeIsLeft", 1000, 0, {PALVEX_PORT_ABORTED, 0}, -71, 0},
        EndCase{"AbortedAfterBusyWithinTime", 300, 3, {PALVEX_PORT_ABORTED, 0}, -71, 300},
        EndCase{"AbortedAfterTheTimeOut", 250, 3, {PALVEX_PORT_ABORTED, 0}, -64, 300},
        EndCase{"AbortedInAWriteThatOutlastsTheTimeOut", 250, 0,
                WriteStep(PALVEX_PORT_ABORTED, 0).Lasting(251), -64, 251},
        EndCase{"BusyUntilTheTimeOut", 250, 0, {PALVEX_PORT_BUSY, 0}, -64, 300},
        EndCase{"BusyWithTimeOutZero", 0, 0, {PALVEX_PORT_BUSY, 0}, -64, 100},
        EndCase{"OkWithoutAByteTakenCountsAsBusy", 250, 0, {PALVEX_PORT_OK, 0}, -64, 300},
        EndCase{"OtherStatusAtOnce", 1000, 2, {PALVEX_PORT_STATE, 0}, -45, 200},
        EndCase{"BusyThenTakenWithinTime", 1000, 4, {PALVEX_PORT_OK}, 1, 400},
        // Everything went out: a busy answer that outlasts the time-out changes nothing.
        EndCase{"BusyTakingTheLastBytesAfterTheTimeOut", 250, 0,
                WriteStep(PALVEX_PORT_BUSY).Lasting(300), 1, 300}),
    RowName());

TEST_F(SendTest, BusyKeepsTheStartTimeEvenWhenBytesAreTaken) {
  // 10 bytes taken one per busy answer: the time-out runs from the first Write.
  for (int i = 0; i < 10; ++i) port.QueueWrite({PALVEX_PORT_BUSY, 1});
  EXPECT_RESULT(-64, link.SendBytes(Pattern(10), 250));
  // The Writes fall at 0, 100, 200 and 300; the last is past 250, so the send fails with four
  // bytes out and six unsent.
  EXPECT_EQ(4u, port.CountOf(Slot::Write));
  EXPECT_EQ(4u, port.Written().Size());
}

TEST_F(SendTest, ProgressWithStatusZeroStartsTheTimeOutAgain) {
  // Each Write lasts 200 ms and takes one byte: more than the time-out in total, but
  // never 150 ms without progress.
  for (int i = 0; i < 3; ++i) port.QueueWrite(WriteStep(PALVEX_PORT_OK, 1).Lasting(200));
  EXPECT_RESULT(PALVEX_SUCCESS, link.SendBytes(Pattern(3), 150));
  // Three Writes of 200 ms make exactly 600, so no pause is added after a Write that made
  // progress.
  EXPECT_EQ(600u, Now());
}

TEST_F(SendTest, BusyWriteThatTakesTheLastBytesEndsTheSend) {
  port.QueueWrite({PALVEX_PORT_BUSY});  // takes all 5, yet reports busy
  EXPECT_RESULT(PALVEX_SUCCESS, link.SendBytes(Pattern(5), 1000));
  EXPECT_EQ(1u, port.CountOf(Slot::Write));
  EXPECT_TRUE(clock->Sleeps().empty());  // nothing is left to retry
}

TEST_F(SendTest, OverReportedCountNeverMovesPastTheData) {
  const ByteBuffer bytes = Pattern(6);
  // The port claims 1000 of 6 bytes. The count is cut to the 6 offered, which ends the send; taken
  // as it is, it would move the position beyond the buffer's end.
  port.QueueWrite({PALVEX_PORT_BUSY, 1000});
  EXPECT_RESULT(PALVEX_SUCCESS, link.SendBytes(bytes, 1000));
  EXPECT_EQ(1u, port.CountOf(Slot::Write));
}

TEST_F(SendTest, NothingToSendTouchesNoPort) {
  // Empty data gives the same -9998 as a missing port, and it is refused before PrepareSend, so no
  // transfer is opened for nothing.
  EXPECT_RESULT(-9998, link.SendBytes(ByteBuffer{}, 1000));
  EXPECT_RESULT(-9998, link.Send(ByteBuffer{}, 1000));
  EXPECT_TRUE(port.Calls().empty());
}

TEST_F(SendTest, SendEmptiesTheReceiveBuffer) {
  port.QueueRead({PALVEX_PORT_OK, {1, 2, 3}});
  ASSERT_RESULT(PALVEX_SUCCESS, link.ReceiveBytes(0));
  // Makes sure there is something to clear; otherwise the check for an empty buffer after Send
  // would pass without proving anything.
  ASSERT_EQ(3u, EngineBasePeer::ReceivedBytes(link).Size());
  // Send drops the bytes of the earlier receive, so they cannot be mistaken for the answer to what
  // is sent now.
  EXPECT_RESULT(PALVEX_SUCCESS, link.Send(ByteBuffer{0x1B, 0x40}, 1000));
  EXPECT_TRUE(EngineBasePeer::ReceivedBytes(link).Empty());
  EXPECT_TRUE(port.Written() == (ByteBuffer{0x1B, 0x40}));
}

TEST(SendWithoutPort, AnswersNoPortObject) {
  auto clock = MakeVirtualClock();
  CEngineBase link(nullptr, clock);
  // Each call that needs the port checks for it first and returns at once; the clock stays at 0
  // despite the 1000 ms time-outs.
  EXPECT_RESULT(-9998, link.SendBytes(ByteBuffer{1}, 1000));
  EXPECT_RESULT(-9998, link.Send(ByteBuffer{1}, 1000));
  EXPECT_RESULT(-9998, link.CloseTransfer());
  EXPECT_EQ(nullptr, link.GetPort());
  EXPECT_EQ(0u, clock->Elapsed());
}

}  // namespace
