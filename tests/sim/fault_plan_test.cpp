// Misbehaviour on request: which exchange a fault selects, what each fault does to the
// answer and its timing, and forced port statuses.
#include <gtest/gtest.h>

#include <string>

#include "commands/real_time_command.h"
#include "commands/real_time_parser.h"
#include "sim_link_fixture.h"
#include "support/result_assert.h"
#include "support/row_name.h"

namespace palvex::sim::testing {
namespace {

// Adds faults to the simulated printer and checks what a host then sees: bytes, port statuses and
// arrival times. A fault has to go in before the command it should hit, because selectors count
// from the moment of adding; the tests then move the virtual clock by hand and read. Two tables
// cover the shape of an answer and the choice of exchange, and the last test goes through the
// link's transaction. The constant is the undisturbed answer to both mode commands.
const Bytes kModeAnswer{0x37, 0x5C, 0x30, 0x00};

// One Read after moving the clock on: what it should give.
struct Step {
  // Added to the clock before the Read, so a row's steps add up: 299 and then 1 make 300 ms.
  uint32_t advanceMs;
  uint32_t status;
  Bytes bytes;
};

struct FaultCase {
  const char* name;
  Fault fault;
  std::vector<Step> reads;
  // Checked apart from the answer: a silenced or garbled command still takes effect, and only
  // Refuse keeps the printer out of setting mode.
  bool settingModeAfter;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Faults : public SimTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Faults, ShapeTheAnswer) {
  const FaultCase& c = GetParam();
  printer.AddFault(ExchangeSelector::Of(CommandKind::ModeIn), c.fault);
  Send(kModeIn);
  for (size_t i = 0; i < c.reads.size(); ++i) {
    SCOPED_TRACE("read " + std::to_string(i));
    clock->Advance(c.reads[i].advanceMs);
    // The Read itself must not move the virtual clock, though it passes a time-out of 100 ms;
    // otherwise the Late row would get its answer at the first read.
    const ReadResult r = ReadOnce();
    EXPECT_PORT_STATUS(c.reads[i].status, r.status);
    EXPECT_EQ(c.reads[i].bytes, r.bytes);
  }
  EXPECT_EQ(0u, printer.PendingAnswerBytes());
  EXPECT_EQ(c.settingModeAfter, printer.InSettingMode());
}

constexpr uint32_t kT = PALVEX_PORT_TIMEOUT;
constexpr uint32_t kOk = PALVEX_PORT_OK;

// A time-out status can come with bytes: in Pieces the first Read gives three of four with kT, and
// the last byte, due at 10 ms, ends the block with kOk. Refuse changes the third byte from 0x30 to
// 0x31.
INSTANTIATE_TEST_SUITE_P(
    SimPrinter, Faults,
    ::testing::Values(
        FaultCase{"None", Fault::Late(0), {{0, kOk, kModeAnswer}, {0, kT, {}}}, true},
        FaultCase{"Silent", Fault::Silent(), {{0, kT, {}}, {600000, kT, {}}}, true},
        // Due exactly 300 ms after the command: not a millisecond earlier.
        FaultCase{"Late", Fault::Late(300), {{299, kT, {}}, {1, kOk, kModeAnswer}}, true},
        FaultCase{"Pieces",
                  Fault::Pieces(3, 10),
                  {{0, kT, {0x37, 0x5C, 0x30}}, {9, kT, {}}, {1, kOk, {0x00}}},
                  true},
        FaultCase{"Garbage", Fault::Garbage({0x37, 0x25}), {{0, kOk, {0x37, 0x25}}}, true},
        FaultCase{"Refuse", Fault::Refuse(), {{0, kOk, {0x37, 0x5C, 0x31, 0x00}}}, false},
        FaultCase{"Twice",
                  Fault::Twice(),
                  {{0, kOk, kModeAnswer}, {0, kOk, kModeAnswer}, {0, kT, {}}},
                  true}),
    RowName());

TEST_F(SimTest, ResponseDelayAppliesToEveryAnswerUnlessLateSaysOtherwise) {
  printer.SetResponseDelayMs(40);
  // Late replaces the general delay instead of adding to it: this answer is there after 5 ms, not
  // 45.
  printer.AddFault(ExchangeSelector::Of(CommandKind::ModeOut), Fault::Late(5));
  Send(kModeIn);
  clock->Advance(39);
  EXPECT_EQ(Bytes{}, ReadOnce().bytes);
  clock->Advance(1);
  EXPECT_EQ(kModeAnswer, ReadOnce().bytes);
  Send(kModeOut);
  clock->Advance(5);
  EXPECT_EQ(kModeAnswer, ReadOnce().bytes);
}

TEST_F(SimTest, LateAnswersSurviveTheClockWrap) {
  // The virtual clock starts 2500 ms below 2^32: a 3000 ms delay is due after the wrap.
  printer.AddFault(ExchangeSelector::Command(1), Fault::Late(3000));
  // In 32 bits the due time wraps to 3000 - 2500 = 500, so a plain test of now >= due would
  // release the answer at once.
  Send(kModeIn);
  clock->Advance(2999);
  EXPECT_EQ(Bytes{}, ReadOnce().bytes);
  clock->Advance(1);
  EXPECT_EQ(kModeAnswer, ReadOnce().bytes);
}

struct SelectorCase {
  const char* name;
  ExchangeSelector at;
  std::vector<bool> silenced;  // for each ModeIn, ModeOut, ModeIn, ModeOut, ModeIn sent
};
void PrintTo(const SelectorCase& c, std::ostream* os) { *os << c.name; }

class Selectors : public SimTest, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(Selectors, PickTheirExchanges) {
  const SelectorCase& c = GetParam();
  // A command before the fault is added does not count; ACKs and noise never count for
  // selectors without a kind.
  Send(kModeIn);
  // Empties the queue; a leftover answer would make the first Exchange below look answered even
  // when it was silenced.
  ReadBlock();
  printer.AddFault(c.at, Fault::Silent());
  for (size_t i = 0; i < c.silenced.size(); ++i) {
    SCOPED_TRACE("exchange " + std::to_string(i + 1));
    Send(kAckByte);
    Send({0x7F});
    EXPECT_EQ(c.silenced[i], Exchange(i % 2 == 0 ? kModeIn : kModeOut).empty());
  }
}

// ModeIn is sent as exchanges 1, 3 and 5, so its second is exchange 3. Times(3) from the second
// command covers 2 to 4, and Times(0) sets no end, giving 3 and 5.
INSTANTIATE_TEST_SUITE_P(
    SimPrinter, Selectors,
    ::testing::Values(SelectorCase{"NthCommand",
                                   ExchangeSelector::Command(2),
                                   {false, true, false, false, false}},
                      SelectorCase{"NthOfKind",
                                   ExchangeSelector::Of(CommandKind::ModeIn, 2),
                                   {false, false, true, false, false}},
                      SelectorCase{"Times",
                                   ExchangeSelector::Command(2).Times(3),
                                   {false, true, true, true, false}},
                      SelectorCase{"EveryOf",
                                   ExchangeSelector::EveryOf(CommandKind::ModeOut),
                                   {false, true, false, true, false}},
                      SelectorCase{"FromNthOn",
                                   ExchangeSelector::Of(CommandKind::ModeIn, 2).Times(0),
                                   {false, false, true, false, true}}),
    RowName());

TEST_F(SimTest, FirstAddedFaultWinsAndClearEndsThemAll) {
  printer.AddFault(ExchangeSelector::Command(1), Fault::Refuse());
  // Both selectors pick the same command, so the order of adding decides; had Silent won, the
  // block would be empty.
  printer.AddFault(ExchangeSelector::Command(1), Fault::Silent());
  EXPECT_EQ((Bytes{0x37, 0x5C, 0x31, 0x00}), Exchange(kModeIn));
  printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeIn), Fault::Silent());
  printer.ClearFaults();
  EXPECT_EQ(kModeAnswer, Exchange(kModeIn));
}

TEST_F(SimTest, FaultsOnAnAckActOnTheBlockItReleases) {
  printer.SetDeviceDocument(R"({"Alpha":"one","Beta":"two","Gamma":"three"})");
  printer.SetBlockSize(10);
  printer.AddFault(ExchangeSelector::Of(CommandKind::Ack, 1), Fault::Late(200));
  printer.AddFault(ExchangeSelector::Of(CommandKind::Ack, 2), Fault::Silent());
  Send(Frame(49, {0x00}));
  EXPECT_EQ(0x41, ReadBlock()[2]);
  Send(kAckByte);
  clock->Advance(199);
  EXPECT_EQ(Bytes{}, ReadOnce().bytes);
  clock->Advance(1);
  EXPECT_EQ(0x41, ReadBlock()[2]);
  Send(kAckByte);  // silenced: the answer ends here
  // No fault selects this third ACK, yet it brings nothing: a silenced block is lost, not held for
  // the next ACK.
  Send(kAckByte);
  clock->Advance(60000);
  EXPECT_EQ(Bytes{}, ReadOnce().bytes);
  EXPECT_EQ(0u, printer.PendingAnswerBytes());
}

TEST_F(SimTest, ForcedPortStatuses) {
  printer.AddPortStatus({PortCall::BeginTransfer, 2, PALVEX_PORT_STATE});
  // Calls are counted by kind: three BeginTransfer calls come first, and the Write after them is
  // still number 1. The 1 before the 4 is how many calls to force, the 4 how many bytes this one
  // takes.
  printer.AddPortStatus({PortCall::Write, 1, PALVEX_PORT_BUSY, 1, 4});
  printer.AddPortStatus({PortCall::Read, 1, PALVEX_PORT_NO_DATA, 2});
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, printer.BeginTransfer());
  EXPECT_PORT_STATUS(PALVEX_PORT_STATE, printer.BeginTransfer());
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, printer.BeginTransfer());

  // The busy Write takes only 4 of the 12 bytes; the printer waits for the rest.
  uint32_t written = 99;
  EXPECT_PORT_STATUS(PALVEX_PORT_BUSY, printer.Write(kModeIn.data(), 12, &written, 100));
  EXPECT_EQ(4u, written);
  EXPECT_TRUE(printer.Commands().empty());
  Send(Bytes(kModeIn.begin() + 4, kModeIn.end()));
  ASSERT_EQ(1u, printer.Commands().size());

  // Two forced Reads deliver nothing and keep the answer for the third.
  EXPECT_PORT_STATUS(PALVEX_PORT_NO_DATA, ReadOnce().status);
  EXPECT_PORT_STATUS(PALVEX_PORT_NO_DATA, ReadOnce().status);
  EXPECT_EQ(kModeAnswer, ReadOnce().bytes);

  const auto reads = printer.PortCallsOf(PortCall::Read);
  ASSERT_EQ(3u, reads.size());
  EXPECT_PORT_STATUS(PALVEX_PORT_NO_DATA, reads[0].status);
  EXPECT_EQ(65791u, reads[0].given);
  EXPECT_EQ(4u, reads[2].reported);
  EXPECT_EQ(4u, printer.PortCallsOf(PortCall::Write)[0].reported);
}

TEST_F(SimTest, RecordsEachCallWithItsTime) {
  printer.PrepareSend();
  clock->Advance(25);
  Send(kModeIn);
  clock->Advance(50);
  ReadOnce();
  printer.EndTransfer();
  const auto& calls = printer.PortCalls();
  ASSERT_EQ(4u, calls.size());
  const PortCall order[] = {PortCall::PrepareSend, PortCall::Write, PortCall::Read,
                            PortCall::EndTransfer};
  // The advances add up to 25 and then 25 + 50 = 75; EndTransfer shares the Read's time because
  // reading takes no virtual time.
  const uint32_t at[] = {0, 25, 75, 75};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(order[i], calls[i].call);
    EXPECT_EQ(at[i], calls[i].atMs - clock->Start());
  }
  EXPECT_EQ(25u, printer.Commands()[0].atMs - clock->Start());
}

// Through the link: pieces are joined into one accepted answer; an answer later than the
// transaction's time-out is not seen in time.
TEST_F(SimLinkTest, LinkJoinsPiecesAndTimesOutOnLateAnswers) {
  CRealTimeCommand command;
  const ByteBuffer data{0x01, 0x03};
  command.Build(6, 0xFF, &data);

  // Four single bytes 100 ms apart: the last is due at 300 ms, well inside the 5000 ms limit.
  printer.AddFault(ExchangeSelector::Command(1), Fault::Pieces(1, 100));
  CRealTimeParser joined;
  joined.SetFunction(6);
  EXPECT_RESULT(1, link.Transact(&command, &joined, 5000));
  ByteBuffer out;
  joined.GetData(&out);
  EXPECT_EQ(Bytes{0x30}, out.Bytes());

  // The Pieces fault is used up and counting starts anew here, so this hits the next command. Due
  // at 5200 ms, the answer misses the 5000 ms limit by 200.
  printer.AddFault(ExchangeSelector::Command(1), Fault::Late(5200));
  CRealTimeParser late;
  late.SetFunction(6);
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, link.Transact(&command, &late, 5000));
  EXPECT_EQ(4u, printer.PendingAnswerBytes());  // it comes after all
}

}  // namespace
}  // namespace palvex::sim::testing
