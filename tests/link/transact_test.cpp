// Transact and TransactAll: send, pause, receive, parse, acknowledge, and the wait that
// makes a failed transaction last its whole time-out.
#include <gtest/gtest.h>

#include <ostream>

#include "commands/device_info_command.h"
#include "commands/device_info_parser.h"
#include "link/engine_base.h"
#include "link_fixture.h"
#include "support/engine_peer.h"
#include "support/result_assert.h"
#include "support/row_name.h"

namespace {

using Slot = FakePort::Slot;

class TransactTest : public LinkTest {};

// One transaction with a 1000 ms time-out: a command of one byte (or an unbuilt one), a
// scripted parser, the port's answers, and when it returns.
struct TimingCase {
  const char* name;
  bool builtCommand;
  std::vector<WriteStep> writes;
  std::vector<ReadStep> reads;  // then silence
  std::vector<int32_t> parses;
  int32_t expected;
  uint32_t returnsAtMs;
  size_t readCount;
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class TransactTimingTest : public TransactTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TransactTimingTest, ReturnsItsCodeAtTheExpectedTime) {
  const TimingCase& c = GetParam();
  for (const WriteStep& step : c.writes) port.QueueWrite(step);
  for (const ReadStep& step : c.reads) port.QueueRead(step);
  StubCommand command(c.builtCommand ? ByteBuffer{0xAA} : ByteBuffer{});
  ScriptedParser parser(c.parses);

  EXPECT_RESULT(c.expected, link.Transact(&command, &parser, 1000));
  EXPECT_EQ(c.returnsAtMs, Now());
  EXPECT_EQ(c.readCount, port.CountOf(Slot::Read));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, TransactTimingTest,
    ::testing::Values(
        // Success returns as soon as the parser accepts: the send, 50 ms, one Read.
        TimingCase{"AcceptedAtOnce", true, {}, {{PALVEX_PORT_OK, {1}}}, {1}, 1, 50, 1},
        TimingCase{"AcceptedAfterPieces",
                   true,
                   {},
                   {{PALVEX_PORT_TIMEOUT, {1}}, {PALVEX_PORT_OK, {2}}},
                   {1},
                   1,
                   150,
                   2},
        // Every failure found before the time-out has passed waits out the rest.
        TimingCase{"Rejected", true, {}, {{PALVEX_PORT_OK, {1}}}, {-9991}, -9991, 1000, 1},
        TimingCase{
            "RejectedWithItsOwnCode", true, {}, {{PALVEX_PORT_OK, {1}}}, {-9995}, -9995, 1000, 1},
        TimingCase{"ReadFailure", true, {}, {{PALVEX_PORT_STATE}}, {1}, -45, 1000, 1},
        TimingCase{"SendAborted", true, {{PALVEX_PORT_ABORTED, 0}}, {}, {1}, -71, 1000, 0},
        TimingCase{"UnbuiltCommandSendsNothing", false, {}, {}, {1}, -9998, 1000, 0},
        TimingCase{"AckSendFails",
                   true,
                   {{PALVEX_PORT_OK}, {PALVEX_PORT_STATE, 0}},
                   {{PALVEX_PORT_OK, {1}}},
                   {2},
                   -45,
                   1000,
                   1},
        // A silent port: the receive, begun at 50, runs out on its own (Reads at 50 to
        // 1150, each 100 ms apart, until more than 1000 ms have passed since 50).
        TimingCase{"Silent", true, {}, {}, {1}, -64, 1150, 12}),
    RowName());

TEST_F(TransactTest, PausesFiftyMillisecondsBetweenSendAndFirstRead) {
  port.QueueRead({PALVEX_PORT_OK, {1}});
  StubCommand command({0x10, 0x14});
  ScriptedParser parser({1});
  ASSERT_RESULT(PALVEX_SUCCESS, link.Transact(&command, &parser, 1000));
  EXPECT_EQ(std::vector<uint32_t>{50}, clock->Sleeps());
  EXPECT_EQ(0u, port.CallsTo(Slot::Write)[0].atMs);
  EXPECT_EQ(50u, port.CallsTo(Slot::Read)[0].atMs);
}

TEST_F(TransactTest, CommandOnlySendsWithoutPauseOrRead) {
  StubCommand command({0x1B, 0x40});
  EXPECT_RESULT(PALVEX_SUCCESS, link.Transact(&command, nullptr, 1000));
  EXPECT_TRUE(port.Written() == (ByteBuffer{0x1B, 0x40}));
  EXPECT_EQ(0u, port.CountOf(Slot::Read));
  EXPECT_TRUE(clock->Sleeps().empty());
  EXPECT_EQ(0u, Now());
}

TEST_F(TransactTest, ParserOnlyReadsWithoutSendOrPause) {
  port.QueueRead({PALVEX_PORT_OK, {7}});
  ScriptedParser parser({1});
  EXPECT_RESULT(PALVEX_SUCCESS, link.Transact(nullptr, &parser, 1000));
  EXPECT_EQ(0u, port.CountOf(Slot::Write));
  EXPECT_EQ(0u, port.CountOf(Slot::PrepareSend));
  EXPECT_EQ(0u, port.CallsTo(Slot::Read)[0].atMs);
  EXPECT_EQ(0u, Now());
}

TEST_F(TransactTest, NeitherCommandNorParserReadsOnceThenWaitsOutTheTimeOut) {
  port.QueueRead({PALVEX_PORT_OK, {7}});
  EXPECT_RESULT(-9991, link.Transact(nullptr, nullptr, 700));
  EXPECT_EQ(1u, port.CountOf(Slot::Read));
  EXPECT_EQ(0u, port.CountOf(Slot::Write));
  EXPECT_EQ(700u, Now());
}

TEST(TransactWithoutPort, FailsAtOnce) {
  auto clock = MakeVirtualClock();
  CEngineBase link(nullptr, clock);
  StubCommand command({1});
  ScriptedParser parser({1});
  EXPECT_RESULT(-9998, link.Transact(&command, &parser, 5000));
  EXPECT_RESULT(-9998, link.TransactAll({&command}, {&parser}, 5000));
  EXPECT_EQ(0u, clock->Elapsed());
}

TEST_F(TransactTest, MultiBlockAnswerIsAcknowledgedBlockByBlock) {
  const ByteBuffer block1{0x37, 0x7E, 0x41, 'a', 'b', 0x00};
  const ByteBuffer block2{0x37, 0x7E, 0x41, 'c', 0x00};
  const ByteBuffer block3{0x37, 0x7E, 0x40, 'd', 'e', 0x00};
  port.QueueRead({PALVEX_PORT_OK, block1})
      .QueueRead({PALVEX_PORT_TIMEOUT, {0x37, 0x7E}})  // the second block in two pieces
      .QueueRead({PALVEX_PORT_OK, {0x41, 'c', 0x00}})
      .QueueRead({PALVEX_PORT_OK, block3});
  CDeviceInfoCommand command;
  ASSERT_RESULT(PALVEX_SUCCESS, command.Build(49, 0x00, nullptr));
  CDeviceInfoParser parser;
  parser.SetFunction(49);

  EXPECT_RESULT(PALVEX_SUCCESS, link.Transact(&command, &parser, 1000));

  ByteBuffer data;
  ASSERT_RESULT(PALVEX_SUCCESS, parser.GetData(&data));
  EXPECT_EQ("abcde", data.ToString());
  // Each block is read into an emptied buffer.
  EXPECT_TRUE(EngineBasePeer::ReceivedBytes(link) == block3);

  // Command, block, ACK, block (two Reads), ACK, block: one 0x06 per block with more.
  std::vector<Slot> order;
  for (const auto& call : port.Calls()) order.push_back(call.slot);
  const std::vector<Slot> expected{Slot::PrepareSend, Slot::Write, Slot::Read, Slot::PrepareSend,
                                   Slot::Write,       Slot::Read,  Slot::Read, Slot::PrepareSend,
                                   Slot::Write,       Slot::Read};
  EXPECT_EQ(expected, order);
  const auto writes = port.CallsTo(Slot::Write);
  EXPECT_TRUE(writes[1].bytes == ByteBuffer{0x06});
  EXPECT_TRUE(writes[2].bytes == ByteBuffer{0x06});
}

// A large answer leaves no large storage behind once the parser has it; a small one keeps
// its storage for the next exchange.
TEST_F(TransactTest, StorageOfALargeAnswerIsGivenBackOnceTaken) {
  ByteBuffer piece;
  piece.Resize(kReadBufferSize);
  for (int i = 0; i < 7; ++i) port.QueueRead({PALVEX_PORT_TIMEOUT, piece});
  port.QueueRead({PALVEX_PORT_OK, {0x00}});
  ScriptedParser large({1});
  ASSERT_RESULT(PALVEX_SUCCESS, link.Transact(nullptr, &large, 1000));
  EXPECT_EQ(7u * kReadBufferSize + 1, large.data.Size());
  EXPECT_EQ(0u, EngineBasePeer::ReceiveCapacity(link));

  port.QueueRead({PALVEX_PORT_OK, {0x37, 0x00}});
  ScriptedParser small({1});
  ASSERT_RESULT(PALVEX_SUCCESS, link.Transact(nullptr, &small, 1000));
  EXPECT_TRUE(EngineBasePeer::ReceivedBytes(link) == (ByteBuffer{0x37, 0x00}));
  EXPECT_LE(EngineBasePeer::ReceiveCapacity(link), kKeptReceiveCapacity);
  EXPECT_NE(0u, EngineBasePeer::ReceiveCapacity(link));
}

// An answer longer than one Read, with the block's size known ahead, gets its receive
// storage once for that block and one Read more, never beyond the answer limit, and only
// where it would otherwise grow; a short answer reserves nothing, and an answer longer
// than expected is still read whole.
TEST_F(TransactTest, ReceiveStorageIsReservedOnceForTheExpectedBlock) {
  constexpr size_t kRead = kReadBufferSize;
  struct Case {
    const char* name;
    uint64_t expected;
    uint64_t limit;
    size_t fullPieces;  // Reads that fill their whole stretch, then one of a byte
    size_t capacity;    // 0: at most the storage kept between exchanges
  } cases[] = {
      {"short answer", 10 * kRead, kDefaultAnswerLimit, 0, 0},
      {"long answer", 5 * kRead, kDefaultAnswerLimit, 3, 6 * kRead},
      {"bounded by the answer limit", 100 * kRead, 4 * kRead, 3, 5 * kRead},
      {"longer than expected", 2 * kRead, kDefaultAnswerLimit, 4, 4 * kRead + 1},
      {"size not known", 0, kDefaultAnswerLimit, 1, 2 * kRead},
      // The storage kept from that one holds the next Read: nothing is reserved.
      {"storage that holds it", 10 * kRead, kDefaultAnswerLimit, 1, 2 * kRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer piece;
    piece.Resize(kRead);
    for (size_t i = 0; i < c.fullPieces; ++i) port.QueueRead({PALVEX_PORT_TIMEOUT, piece});
    port.QueueRead({PALVEX_PORT_OK, {0x00}});
    AnswerLimitScope scope(link, c.limit, c.expected);
    ScriptedParser parser({1});
    ASSERT_RESULT(PALVEX_SUCCESS, link.Transact(nullptr, &parser, 1000));
    EXPECT_EQ(c.fullPieces * kRead + 1, parser.data.Size());
    ASSERT_EQ(1u, parser.capacities.size());
    if (c.capacity == 0) {
      EXPECT_LE(parser.capacities[0], kKeptReceiveCapacity);
    } else if (c.capacity % kRead == 0) {
      EXPECT_EQ(c.capacity, parser.capacities[0]);
    } else {
      EXPECT_GE(parser.capacities[0], c.capacity);
    }
  }
  EXPECT_EQ(0u, link.ExpectedBlock());  // the scopes restored it
}

TEST_F(TransactTest, EachBlockIsOfferedAloneToTheParser) {
  port.QueueRead({PALVEX_PORT_OK, {1, 1}}).QueueRead({PALVEX_PORT_OK, {2}});
  StubCommand command({0xAA});
  ScriptedParser parser({2, 1});
  ASSERT_RESULT(PALVEX_SUCCESS, link.Transact(&command, &parser, 1000));
  ASSERT_EQ(2u, parser.seen.size());
  EXPECT_TRUE(parser.seen[0] == (ByteBuffer{1, 1}));
  EXPECT_TRUE(parser.seen[1] == ByteBuffer{2});
  // No pause between the ACK and the next read.
  EXPECT_EQ(std::vector<uint32_t>{50}, clock->Sleeps());
}

TEST_F(TransactTest, AckIsSentWithItsOwnFiveSecondTimeOut) {
  port.QueueRead({PALVEX_PORT_OK, {1}});
  port.QueueWrite({PALVEX_PORT_OK});  // the command
  for (int i = 0; i < 100; ++i) port.QueueWrite({PALVEX_PORT_BUSY, 0});
  StubCommand command({0xAA});
  ScriptedParser parser({2});

  EXPECT_RESULT(-64, link.Transact(&command, &parser, 1000));
  // ACK attempts at 50, 150, ... 5150: only there has more than 5000 ms passed.
  EXPECT_EQ(1u + 52u, port.CountOf(Slot::Write));
  EXPECT_EQ(5150u, Now());  // already past the transaction's time-out: no further wait
}

TEST_F(TransactTest, ParsersAreAskedInOrderUntilOneAccepts) {
  struct Row {
    std::vector<int32_t> first, second;
    int32_t expected;
    size_t secondAsked;
  };
  const Row rows[] = {
      {{-9991}, {1}, 1, 1},          // the second accepts
      {{1}, {1}, 1, 0},              // the first accepts, the second is not asked
      {{-9995}, {-9991}, -9991, 1},  // the last parser's code is reported
      {{-9991}, {-9995}, -9995, 1},
      {{2, 1}, {-9991}, 1, 0},  // after 2 the next block goes to the first again
  };
  for (const Row& row : rows) {
    LinkRig rig;
    rig.port.QueueRead({PALVEX_PORT_OK, {1}}).QueueRead({PALVEX_PORT_OK, {2}});
    ScriptedParser first(row.first), second(row.second);
    StubCommand command({0xAA});
    EXPECT_RESULT(row.expected,
                  rig.link.TransactAll({&command}, {nullptr, &first, nullptr, &second}, 1000));
    EXPECT_EQ(row.secondAsked, second.seen.size());
  }
}

TEST_F(TransactTest, NoParserButNullEntriesReportsMalformed) {
  port.QueueRead({PALVEX_PORT_OK, {1}});
  StubCommand command({0xAA});
  EXPECT_RESULT(-9991, link.TransactAll({&command}, {nullptr, nullptr}, 400));
  EXPECT_EQ(400u, Now());
}

TEST_F(TransactTest, CommandsAreCollectedIntoOneSendUpToTheFirstUnbuiltOne) {
  struct Row {
    std::vector<ICommander*> commands;
    int32_t expected;
    ByteBuffer written;
  };
  StubCommand a({1, 2}), b({3}), unbuilt;
  const Row rows[] = {
      {{&a, &b}, 1, {1, 2, 3}},        {{nullptr, &a, nullptr, &b}, 1, {1, 2, 3}},
      {{&a, &unbuilt, &b}, 1, {1, 2}}, {{&unbuilt, &a}, -9998, {}},
      {{nullptr}, -9998, {}},
  };
  for (const Row& row : rows) {
    LinkRig rig;
    EXPECT_RESULT(row.expected, rig.link.TransactAll(row.commands, {}, 300));
    EXPECT_TRUE(rig.port.Written() == row.written);
    EXPECT_EQ(rig.port.Written().Empty() ? 0u : 1u, rig.port.CountOf(Slot::Write));
  }
}

// The same exchanges on clocks that start anywhere, the counter's wrap included.
class TransactWrapTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(TransactWrapTest, TimesAreExactWhereverTheCounterStands) {
  auto clock = MakeVirtualClock(GetParam());
  FakePort port(clock);
  CEngineBase link(&port, clock);
  StubCommand command({0xAA});

  port.QueueRead({PALVEX_PORT_OK, {1}});
  ScriptedParser rejecting({-9991});
  EXPECT_RESULT(-9991, link.Transact(&command, &rejecting, 1000));
  EXPECT_EQ(1000u, clock->Elapsed());

  ScriptedParser waiting({1});
  EXPECT_RESULT(-64, link.Transact(&command, &waiting, 1000));
  EXPECT_EQ(1000u + 1150u, clock->Elapsed());
  // One Read for the rejected answer, one that drops what it left before the next send,
  // then the waiting one's.
  EXPECT_EQ(1u + 1u + 12u, port.CountOf(Slot::Read));
}

INSTANTIATE_TEST_SUITE_P(Starts, TransactWrapTest,
                         ::testing::Values(0u, 0x7FFFFFFFu, 0xFFFFFFFFu - 1030u, 0xFFFFFFFFu - 30u,
                                           0xFFFFFFFFu),
                         [](const auto& info) { return HexName(info.param); });

}  // namespace
