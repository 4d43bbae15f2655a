// ReceiveBytes and Receive: pieces joined, the time-out, the codes of an ended receive.
#include <gtest/gtest.h>

#include <ostream>

#include "link/engine_base.h"
#include "link_fixture.h"
#include "support/engine_peer.h"
#include "support/result_assert.h"
#include "support/row_name.h"

namespace {

using Slot = FakePort::Slot;

// Adds nothing to LinkTest but a suite name of its own, and serves as the base of the
// parameterized ReceiveEndTest below.
class ReceiveTest : public LinkTest {};

TEST_F(ReceiveTest, EveryReadGetsAFreshZeroedBufferOfTheFullSize) {
  // The first Read leaves two 9s behind, so a buffer reused without clearing would show up in the
  // second call's bufferZeroed.
  port.QueueRead({PALVEX_PORT_TIMEOUT, {9, 9}}).QueueRead({PALVEX_PORT_OK, {1}});
  EXPECT_RESULT(PALVEX_SUCCESS, link.ReceiveBytes(1000));
  const auto reads = port.CallsTo(Slot::Read);
  ASSERT_EQ(2u, reads.size());
  for (const auto& read : reads) {
    EXPECT_EQ(65791u, read.size);
    EXPECT_TRUE(read.bufferZeroed);
    EXPECT_EQ(0u, read.countOnEntry);
    EXPECT_EQ(100u, read.timeoutMs);
  }
  // An unfinished Read is followed by the next one 100 ms later.
  EXPECT_EQ(100u, reads[1].atMs);
}

TEST_F(ReceiveTest, PiecesAreJoinedUntilAReadCompletes) {
  // Both retried statuses appear, one with bytes and one without; neither ends the receive nor
  // discards what was collected before it.
  port.QueueRead({PALVEX_PORT_TIMEOUT, {1, 2, 3}})
      .QueueRead({PALVEX_PORT_NO_DATA})
      .QueueRead({PALVEX_PORT_OK, {4, 5, 6, 7}});
  EXPECT_RESULT(PALVEX_SUCCESS, link.ReceiveBytes(1000));
  EXPECT_TRUE(EngineBasePeer::ReceivedBytes(link) == (ByteBuffer{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(3u, port.CountOf(Slot::Read));
}

TEST_F(ReceiveTest, TimeOutZeroMakesExactlyOneRead) {
  port.QueueRead({PALVEX_PORT_TIMEOUT, {1}}).QueueRead({PALVEX_PORT_OK, {2}});
  // Zero is a rule of its own: 0 ms passed is not more than a time-out of 0, so the strict
  // comparison used for other values would allow a second Read, which would find the queued {2}
  // and succeed.
  EXPECT_RESULT(-64, link.ReceiveBytes(0));
  EXPECT_EQ(1u, port.CountOf(Slot::Read));
  // The receive gives up without the pause that comes before a retry.
  EXPECT_TRUE(clock->Sleeps().empty());
}

// How a receive ends: the script of Read answers, the time-out, the code, the Reads made.
struct EndCase {
  const char* name;
  std::vector<ReadStep> reads;  // then silence
  uint32_t timeoutMs;
  int32_t expected;
  size_t readCount;
  ByteBuffer kept;  // what receiveBuffer holds afterwards
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from Test, so only WithParamInterface is added; TestWithParam would
// bring in a second Test base.
class ReceiveEndTest : public ReceiveTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ReceiveEndTest, EndsWithTheExpectedCode) {
  const EndCase& c = GetParam();
  for (const ReadStep& step : c.reads) port.QueueRead(step);
  EXPECT_RESULT(c.expected, link.ReceiveBytes(c.timeoutMs));
  EXPECT_EQ(c.readCount, port.CountOf(Slot::Read));
  EXPECT_TRUE(EngineBasePeer::ReceivedBytes(link) == c.kept);
}

// When time runs out, the last Read's status picks the code. With 150 ms, Reads fall at 0, 100 and
// 200; silence at 200 gives -64, while PALVEX_PORT_NO_DATA there gives -6000. Bytes delivered with
// either of these statuses are kept, but those that come with a status that ends the receive at
// once are dropped, so {2} is missing after PALVEX_PORT_IO_FIRST.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReceiveEndTest,
    ::testing::Values(
        // Reads at 0, 100, 200, 300: only at 300 has more than 250 ms passed.
        EndCase{"SilenceTimesOut", {}, 250, -64, 4, {}},
        // At 300 exactly 300 ms have passed, which is not more: one more Read.
        EndCase{"TimeOutIsStrictlyMore", {}, 300, -64, 5, {}},
        EndCase{"CompleteReadWithoutBytesIsATimeOut", {{PALVEX_PORT_OK}}, 1000, -64, 1, {}},
        EndCase{"PartAnswerThenTimeOut", {{PALVEX_PORT_TIMEOUT, {1, 2}}}, 150, -64, 3, {1, 2}},
        EndCase{"PartAnswerThenNoData",
                {{PALVEX_PORT_TIMEOUT, {1}}, {PALVEX_PORT_NO_DATA, {2}}, {PALVEX_PORT_NO_DATA}},
                150,
                -6000,
                3,
                {1, 2}},
        EndCase{"OtherStatusEndsAtOnceAndKeepsTheBytes",
                {{PALVEX_PORT_TIMEOUT, {1}}, {PALVEX_PORT_IO_FIRST, {2}}},
                1000,
                -50,
                2,
                {1}},
        EndCase{"CountIsHonouredWithStatusZero",
                {ReadStep(PALVEX_PORT_OK, {1, 2, 3}).Count(2)},
                1000,
                1,
                1,
                {1, 2}},
        EndCase{"OverReportedCountIsCutToTheBuffer",
                {ReadStep(PALVEX_PORT_OK, {1}).Count(0xFFFFFFFFu)},
                1000,
                1,
                1,
                [] {
                  // The claimed count of 0xFFFFFFFF is cut to the 65791 bytes the Read was
                  // offered: the one real byte, then the zeros the buffer held beforehand.
                  ByteBuffer b;
                  b.Resize(65791);
                  b[0] = 1;
                  return b;
                }()}),
    RowName());

TEST_F(ReceiveTest, AnswerGatedOnTimeIsCollectedWhenItArrives) {
  // No Write happens here, so the 300 ms count from the start of the clock: the Reads at 0, 100
  // and 200 find nothing and the fourth gets the byte.
  port.QueueRead(ReadStep(PALVEX_PORT_OK, {0x0C}).AfterWrite(300));
  EXPECT_RESULT(PALVEX_SUCCESS, link.ReceiveBytes(1000));
  EXPECT_EQ(300u, port.CallsTo(Slot::Read).back().atMs);
  EXPECT_EQ(4u, port.CountOf(Slot::Read));
}

TEST_F(ReceiveTest, ReceiveReplacesTheCallersBufferOnlyOnSuccess) {
  ByteBuffer out{9, 9, 9};
  port.QueueRead({PALVEX_PORT_OK, {1, 2}});
  EXPECT_RESULT(PALVEX_SUCCESS, link.Receive(&out, 1000));
  EXPECT_TRUE(out == (ByteBuffer{1, 2}));

  port.QueueRead({PALVEX_PORT_TIMEOUT, {3}});
  // A failure does not leave the caller's earlier {1, 2} in place: the buffer comes back empty,
  // and the piece that did arrive stays only in the link's own receive buffer.
  EXPECT_RESULT(-64, link.Receive(&out, 0));
  EXPECT_TRUE(out.Empty());
  EXPECT_TRUE(EngineBasePeer::ReceivedBytes(link) == (ByteBuffer{3}));
}

TEST_F(ReceiveTest, ReceiveIntoNoBufferIsRefusedWithoutARead) {
  // The null check comes before any port call, so an answer waiting at the port is not consumed
  // and lost.
  EXPECT_RESULT(-5000, link.Receive(nullptr, 1000));
  EXPECT_TRUE(port.Calls().empty());
}

TEST_F(ReceiveTest, ReceiveEmptiesWhatAnEarlierReceiveLeft) {
  port.QueueRead({PALVEX_PORT_OK, {1, 2}}).QueueRead({PALVEX_PORT_OK, {3}});
  // A time-out of 0 is enough because the first Read already completes. The second receive must
  // then hold {3} and not {1, 2, 3}.
  ASSERT_RESULT(PALVEX_SUCCESS, link.ReceiveBytes(0));
  ASSERT_RESULT(PALVEX_SUCCESS, link.ReceiveBytes(0));
  EXPECT_TRUE(EngineBasePeer::ReceivedBytes(link) == (ByteBuffer{3}));
}

TEST(ReceiveWithoutPort, AnswersNoPortObject) {
  auto clock = MakeVirtualClock();
  CEngineBase link(nullptr, clock);
  ByteBuffer out{1};
  EXPECT_RESULT(-9998, link.ReceiveBytes(1000));
  EXPECT_RESULT(-9998, link.Receive(&out, 1000));
  // The output is emptied even when there is no port, so the caller cannot take its old content
  // for an answer.
  EXPECT_TRUE(out.Empty());
  // Without a port there is nothing to wait for, so the 1000 ms are not spent.
  EXPECT_EQ(0u, clock->Elapsed());
}

}  // namespace
