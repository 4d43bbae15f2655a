// The status task on the simulated printer: each paper state, answers that fail the check,
// silence within the time-out (virtual clock), a stop; and the identity of a document.
#include <gtest/gtest.h>

#include <string>

#include "sim/paper.h"
#include "support/result_assert.h"
#include "task_rig.h"
#include "tasks/found_identity.h"
#include "tasks/status_tasks.h"

namespace palvex::tasks {
namespace {

using sim::CommandKind;
using sim::ExchangeSelector;
using sim::Fault;

// Gives the status task the same virtual clock that drives the simulated printer, so that the
// time-out and a late answer are measured on one time scale and take no real time.
struct StatusRig : TaskRig {
  StatusOptions Options(uint32_t timeoutMs = 1000) {
    StatusOptions options;
    options.timeoutMs = timeoutMs;
    // The lambdas hold their own shared pointer to the clock, so the options may outlive the call
    // that made them.
    options.clock.now = [c = clock] { return c->NowMs(); };
    options.clock.sleep = [c = clock](uint32_t ms) { c->SleepMs(ms); };
    return options;
  }
  Outcome Read(PrinterStatus* status, uint32_t timeoutMs = 1000) {
    return ReadStatus(*session, Options(timeoutMs), status);
  }
};

// The name becomes the suffix of the test's name, so it must be unique and made of letters and
// digits.
struct ByteCase {
  const char* name;
  uint8_t byte;
  Readiness readiness;
};

class StatusByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(StatusByteTest, PaperStateIsReadFromTheSensorPairs) {
  StatusRig rig;
  // Setting the byte directly allows bit patterns beyond the three paper states of the simulated
  // printer, such as half a pair.
  rig.printer.SetTransmitStatus(GetParam().byte);
  PrinterStatus status;
  const Outcome outcome = rig.Read(&status);
  ASSERT_TRUE(outcome.Ok()) << outcome.Line();
  EXPECT_EQ(GetParam().readiness, status.readiness);
  EXPECT_EQ(GetParam().byte, status.statusByte);
  // One request is enough for a valid answer; a second would mean that the first was not accepted.
  EXPECT_EQ(1u, rig.CommandsOf(CommandKind::TransmitStatus));
}

// The pairs are 0x03 for near end and 0x0C for end, and a pair counts only with both bits set.
// 0x62 sets bits 1, 5 and 6; bit 1 is just half of the near-end pair, so the printer is ready.
// 0x0F sets both pairs, and paper out wins over near end.
INSTANTIATE_TEST_SUITE_P(Bytes, StatusByteTest,
                         ::testing::Values(ByteCase{"Clear", 0x00, Readiness::Ready},
                                           ByteCase{"OtherBits", 0x62, Readiness::Ready},
                                           ByteCase{"HalfNearEndPair", 0x01, Readiness::Ready},
                                           ByteCase{"HalfEndPair", 0x04, Readiness::Ready},
                                           ByteCase{"NearEnd", 0x03, Readiness::PaperNearEnd},
                                           ByteCase{"EndPairAlone", 0x0C, Readiness::PaperOut},
                                           ByteCase{"BothPairs", 0x0F, Readiness::PaperOut}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StatusTask, EachPaperStateOfTheSimulatedPrinter) {
  const struct {
    sim::Paper paper;
    Readiness readiness;
  } rows[] = {{sim::Paper::Ok, Readiness::Ready},
              {sim::Paper::NearEnd, Readiness::PaperNearEnd},
              {sim::Paper::Out, Readiness::PaperOut}};
  for (const auto& row : rows) {
    SCOPED_TRACE(sim::PaperName(row.paper));
    StatusRig rig;
    rig.printer.SetPaper(row.paper);
    PrinterStatus status;
    ASSERT_TRUE(rig.Read(&status).Ok());
    EXPECT_EQ(row.readiness, status.readiness);
  }
}

TEST(StatusTask, SilentPrinterIsUnknownWithinTheTimeOut) {
  StatusRig rig;
  // The fault covers every status request, so asking again would not bring an answer either.
  rig.printer.AddFault(ExchangeSelector::EveryOf(CommandKind::TransmitStatus), Fault::Silent());
  PrinterStatus status;
  const uint32_t start = rig.clock->NowMs();
  const Outcome outcome = rig.Read(&status, 700);
  const uint32_t took = rig.clock->NowMs() - start;
  EXPECT_FALSE(outcome.Ok());
  EXPECT_EQ(FailedAt::Library, outcome.at);
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, outcome.result);
  EXPECT_EQ(Readiness::Unknown, status.readiness);
  EXPECT_FALSE(status.statusByte);
  // The task may not give up before the 700 ms are over, and may overrun them by at most 10 ms of
  // virtual time.
  EXPECT_GE(took, 700u);
  EXPECT_LE(took, 710u);
}

TEST(StatusTask, LateAnswerCountsOnlyWithinTheTimeOut) {
  // With a time-out of 1000 ms, the answer after 300 ms is taken and the one after 1300 ms is not,
  // though both would say that the printer is ready.
  for (const uint32_t lateMs : {300u, 1300u}) {
    SCOPED_TRACE(lateMs);
    StatusRig rig;
    rig.printer.AddFault(ExchangeSelector::Of(CommandKind::TransmitStatus), Fault::Late(lateMs));
    PrinterStatus status;
    const Outcome outcome = rig.Read(&status, 1000);
    EXPECT_EQ(lateMs < 1000, outcome.Ok()) << outcome.Line();
    EXPECT_EQ(lateMs < 1000 ? Readiness::Ready : Readiness::Unknown, status.readiness);
  }
}

TEST(StatusTask, AnswerThatFailsTheCheckIsUnknown) {
  // A byte with a fixed bit set, two bytes, "?" (0x10 set): none is a status byte.
  for (const sim::Bytes& garbage : {sim::Bytes{0x80}, sim::Bytes{0x00, 0x00}, sim::Bytes{'?'}}) {
    StatusRig rig;
    rig.printer.AddFault(ExchangeSelector::Of(CommandKind::TransmitStatus),
                         Fault::Garbage(garbage));
    PrinterStatus status;
    const Outcome outcome = rig.Read(&status);
    // An answer that came but fails the check is reported as malformed, not as a time-out. Without
    // the check "?", which is 0x3F, would have both sensor pairs set and pass for paper out.
    EXPECT_RESULT(PALVEX_ERROR_MALFORMED, outcome.result);
    EXPECT_EQ(Readiness::Unknown, status.readiness);
  }
}

TEST(StatusTask, BytesLeftFromEarlierAreNotTakenForTheAnswer) {
  StatusRig rig;
  // An answer nobody read: a ready printer's status byte waiting at the port.
  uint32_t written = 0;
  const uint8_t request[] = {0x1D, 0x72, 0x01};
  rig.printer.SetPaper(sim::Paper::Ok);
  // Written straight to the simulated printer, past the session, so its answer is left waiting
  // unread. The paper changes only afterwards: the old answer says ready and a new one says paper
  // out, so the readiness below shows which of them was used.
  rig.printer.Write(request, sizeof request, &written, 100);
  rig.printer.SetPaper(sim::Paper::Out);
  PrinterStatus status;
  ASSERT_TRUE(rig.Read(&status).Ok());
  EXPECT_EQ(Readiness::PaperOut, status.readiness);
}

TEST(StatusTask, PortFailureIsUnknown) {
  StatusRig rig;
  // The fault lies in the port's Write, so the request itself fails. The outcome must name the
  // port and not look like a printer that stays silent.
  rig.printer.AddPortStatus({sim::PortCall::Write, 1, PALVEX_PORT_DISCONNECTED});
  PrinterStatus status;
  const Outcome outcome = rig.Read(&status);
  EXPECT_RESULT(PALVEX_ERROR_PORT_UNAVAILABLE, outcome.result);
  EXPECT_EQ(Readiness::Unknown, status.readiness);
}

TEST(StatusTask, StopKeepsTheRequestFromGoingOut) {
  StatusRig rig;
  // The stop is asked for before the task starts, so the request must never reach the printer, as
  // the count of zero below shows.
  rig.session->RequestStop();
  PrinterStatus status;
  const Outcome outcome = rig.Read(&status);
  EXPECT_EQ(FailedAt::Interrupted, outcome.at);
  EXPECT_EQ(Readiness::Unknown, status.readiness);
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::TransmitStatus));
}

TEST(FoundIdentity, ModelAndSerialNumberOfTheDocument) {
  const FoundIdentity found = IdentityOfDocument(sim::SimPrinter::DefaultDocument());
  EXPECT_EQ("SIM-80", found.model);
  EXPECT_EQ("SIM00000001", found.identity);
  // A serial number that is not a string is not converted: 7 gives an empty identity, just as the
  // absent model gives an empty model.
  const FoundIdentity none = IdentityOfDocument(R"({"Printer":{"SerialNumber":7}})");
  EXPECT_EQ("", none.model);
  EXPECT_EQ("", none.identity);
}

TEST(FoundIdentity, ReadFromThePrinter) {
  StatusRig rig;
  // The values differ from those of the default document, so a match proves that the identity was
  // read from this printer.
  rig.printer.SetDeviceDocument(R"({"Printer":{"Model":"M","SerialNumber":"S-2"}})");
  FoundIdentity found;
  ASSERT_TRUE(ReadIdentity(*rig.session, &found).Ok());
  EXPECT_EQ("S-2", found.identity);
}

}  // namespace
}  // namespace palvex::tasks
