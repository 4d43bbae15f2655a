// What an exchange that ended without a complete answer leaves at the port: the next
// transaction that sends reads it away first, within its bounds; after a complete
// answer nothing extra is read. And the bound on the answer bytes of one transaction.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/link_fixture.h"
#include "support/result_assert.h"

namespace {

using Slot = FakePort::Slot;

// The Reads made between the first Write and the second.
size_t ReadsBetweenWrites(const FakePort& port) {
  size_t writes = 0;
  size_t reads = 0;
  for (const FakePort::Call& call : port.Calls()) {
    if (call.slot == Slot::Write && ++writes == 2) break;
    if (call.slot == Slot::Read && writes == 1) ++reads;
  }
  return reads;
}

class StaleAnswerTest : public LinkTest {};

TEST_F(StaleAnswerTest, AfterACompleteAnswerTheNextSendReadsNothingFirst) {
  StubCommand command({0xAA});
  port.QueueRead({PALVEX_PORT_OK, {1}}).QueueRead({PALVEX_PORT_OK, {2}});
  ScriptedParser first({kParseComplete});
  ASSERT_RESULT(PALVEX_SUCCESS, link.Transact(&command, &first, 1000));
  ScriptedParser second({kParseComplete});
  ASSERT_RESULT(PALVEX_SUCCESS, link.Transact(&command, &second, 1000));
  EXPECT_EQ(1u, ReadsBetweenWrites(port));  // the first exchange's own answer only
  EXPECT_EQ((ByteBuffer{2}), second.seen.front());
}

// Each way of ending without a complete answer: the next send first drops what came
// late, so the next parser sees its own answer.
TEST_F(StaleAnswerTest, AfterAnIncompleteExchangeTheNextSendDropsWhatIsLeft) {
  struct Row {
    const char* what;
    std::vector<ReadStep> firstReads;
    std::vector<int32_t> firstParses;
    std::vector<WriteStep> ackWrites;
    int32_t firstResult;
  };
  const Row rows[] = {
      {"time-out", {}, {kParseComplete}, {}, PALVEX_ERROR_TIMEOUT},
      {"rejected frame",
       {{PALVEX_PORT_OK, {9}}},
       {PALVEX_ERROR_MALFORMED},
       {},
       PALVEX_ERROR_MALFORMED},
      {"failed acknowledgement",
       {{PALVEX_PORT_OK, {9}}},
       {kParseMoreBlocks},
       {WriteStep(0x80000004u, 0)},
       PALVEX_ERROR_PORT_STATE},
      {"port failure", {ReadStep(0x80000008u)}, {kParseComplete}, {}, PALVEX_ERROR_PORT_IO},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LinkRig rig;
    StubCommand command({0xAA});
    for (const ReadStep& step : row.firstReads) rig.port.QueueRead(step);
    rig.port.QueueWrite(WriteStep());
    for (const WriteStep& step : row.ackWrites) rig.port.QueueWrite(step);
    ScriptedParser first(row.firstParses);
    // The time-out row's answer comes only after the exchange gave up.
    const size_t reads = row.firstReads.size();
    if (reads == 0) {
      ASSERT_RESULT(row.firstResult, rig.link.Transact(&command, &first, 1000));
      rig.port.QueueRead({PALVEX_PORT_TIMEOUT, {7, 7}}).QueueRead({PALVEX_PORT_OK, {7}});
    } else {
      rig.port.QueueRead({PALVEX_PORT_TIMEOUT, {7, 7}}).QueueRead({PALVEX_PORT_OK, {7}});
      ASSERT_RESULT(row.firstResult, rig.link.Transact(&command, &first, 1000));
    }
    rig.port.QueueRead(ReadStep(PALVEX_PORT_TIMEOUT));  // nothing more: the drop ends
    rig.port.QueueRead({PALVEX_PORT_OK, {2}});
    ScriptedParser second({kParseComplete});
    EXPECT_RESULT(PALVEX_SUCCESS, rig.link.Transact(&command, &second, 1000));
    ASSERT_EQ(1u, second.seen.size());
    EXPECT_EQ((ByteBuffer{2}), second.seen.front());
  }
}

// A read-only transaction after a failed one reads at once: the answer it waits for may
// be the very one the earlier read gave up on.
TEST_F(StaleAnswerTest, ReadOnlyTransactionDropsNothing) {
  ScriptedParser waiting({kParseComplete});
  ASSERT_RESULT(PALVEX_ERROR_TIMEOUT, link.Transact(nullptr, &waiting, 500));
  port.QueueRead({PALVEX_PORT_TIMEOUT, {0x3F}}).QueueRead({PALVEX_PORT_OK, {0x30}});
  EXPECT_RESULT(PALVEX_SUCCESS, link.Transact(nullptr, &waiting, 500));
  EXPECT_EQ((ByteBuffer{0x3F, 0x30}), waiting.seen.back());
}

// A printer that keeps talking holds the next send back for at most 64 Reads or 1000 ms.
TEST_F(StaleAnswerTest, DroppingIsBoundedInReadsAndTime) {
  struct Row {
    const char* what;
    uint32_t readAdvanceMs;
    size_t reads;
  };
  const Row rows[] = {
      {"by count", 0, 64},
      {"by time: the Read that ends past 1000 ms is the last", 100, 11},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LinkRig rig;
    StubCommand command({0xAA});
    rig.port.QueueRead({PALVEX_PORT_OK, {9}});
    ScriptedParser rejecting({PALVEX_ERROR_MALFORMED});
    ASSERT_RESULT(PALVEX_ERROR_MALFORMED, rig.link.Transact(&command, &rejecting, 1000));
    for (int i = 0; i < 200; ++i) rig.port.QueueRead({PALVEX_PORT_OK, {0x55}});
    rig.port.SetReadAdvanceMs(row.readAdvanceMs);
    ASSERT_RESULT(PALVEX_SUCCESS, rig.link.Transact(&command, nullptr, 1000));
    EXPECT_EQ(1u + row.reads, ReadsBetweenWrites(rig.port));
  }
}

// The transmit-status request's own drain stops the same way.
TEST_F(StaleAnswerTest, StatusDrainIsBounded) {
  for (int i = 0; i < 200; ++i) port.QueueRead({PALVEX_PORT_OK, {0x0C}});
  StubCommand command({0xAA});
  ScriptedParser parser({kParseComplete});
  link.TransactWithStatus(&command, &parser);
  size_t readsBeforeSend = 0;
  for (const FakePort::Call& call : port.Calls()) {
    if (call.slot != Slot::Read) break;
    ++readsBeforeSend;
  }
  EXPECT_EQ(64u, readsBeforeSend);
}

// The answer bytes of one transaction, all blocks together, stop at the answer limit:
// a printer that never sends its last block ends the exchange with -9991.
TEST_F(StaleAnswerTest, AnswerLimitEndsAnEndlessAnswer) {
  struct Row {
    const char* what;
    bool blocks;  // each Read a whole block (status 0) or a piece of one (0x80000003)
  };
  for (const Row& row : {Row{"blocks", true}, Row{"pieces of one block", false}}) {
    SCOPED_TRACE(row.what);
    LinkRig rig;
    rig.link.SetAnswerLimit(10000);
    const ByteBuffer piece(std::string(1000, 'A'));
    for (int i = 0; i < 40; ++i) {
      rig.port.QueueRead({row.blocks ? PALVEX_PORT_OK : PALVEX_PORT_TIMEOUT, piece});
    }
    StubCommand command({0xAA});
    ScriptedParser endless({kParseMoreBlocks});
    EXPECT_RESULT(PALVEX_ERROR_MALFORMED, rig.link.Transact(&command, &endless, 60000));
    // Ten blocks fit; the eleventh passes the limit.
    EXPECT_EQ(11u, rig.port.CountOf(Slot::Read));
    EXPECT_EQ(29u, rig.port.PendingReads());
  }
}

TEST_F(StaleAnswerTest, AnswerAtTheLimitIsTaken) {
  link.SetAnswerLimit(3000);
  const ByteBuffer piece(std::string(1000, 'A'));
  port.QueueRead({PALVEX_PORT_OK, piece}).QueueRead({PALVEX_PORT_OK, piece});
  port.QueueRead({PALVEX_PORT_OK, piece});
  StubCommand command({0xAA});
  ScriptedParser parser({kParseMoreBlocks, kParseMoreBlocks, kParseComplete});
  EXPECT_RESULT(PALVEX_SUCCESS, link.Transact(&command, &parser, 1000));
  EXPECT_EQ(3000u, parser.data.Size());
}

}  // namespace
