// Load, the setting mode, SetDeviceInfo and the value operations against the simulated
// printer, on a virtual clock: whole exchanges as a printer answers them, and the
// printer staying silent, refusing or answering in pieces at a chosen exchange.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/palvex_engine.h"
#include "sim/sim_printer.h"
#include "support/document_text.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

/// A JSON text as the engine's documents write it (members in name order).
std::string Normalized(const std::string& json) {
  // Parsing and serializing again puts the members in name order, so two texts that differ only in
  // member order or spacing compare equal. The checks are the non-fatal EXPECT kind because
  // gtest's fatal ones need a function that returns void.
  CJSONParser document;
  EXPECT_RESULT(PALVEX_SUCCESS, document.Parse(ByteBuffer(json)));
  ByteBuffer text;
  EXPECT_RESULT(PALVEX_SUCCESS, document.Serialize(text));
  return text.ToString();
}

using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::sim::PortCall;
using palvex::sim::PortStatusFault;
using palvex::sim::SimPrinter;

// Tests share the fixture's engine, printer and clock. Tests that loop over rows build an
// EngineRig for each row instead, so that no fault, command record or elapsed time carries over
// from one row to the next.
class SimExchangeTest : public SimEngineTest {
 protected:
  // Keeps the order of arrival and includes Ack commands, so a test that reads an answer in blocks
  // has to filter them out before comparing.
  std::vector<CommandKind> Kinds() const {
    std::vector<CommandKind> kinds;
    for (const auto& command : printer.Commands()) kinds.push_back(command.kind);
    return kinds;
  }
  // Times are relative to the clock's start, so the expected lists can be written from 0 whatever
  // value the virtual clock begins with.
  std::vector<uint32_t> TimesOf(CommandKind kind) const {
    std::vector<uint32_t> times;
    for (const auto& command : printer.CommandsOf(kind)) {
      times.push_back(command.atMs - clock->Start());
    }
    return times;
  }
  // A failure comes back as its code in angle brackets, so one string comparison covers both
  // result and value: a missing key reads as "<-9995>" and cannot be mistaken for an empty value.
  std::string Value(const std::string& key) {
    char buffer[128];
    const int32_t result =
        engine.GetValue(key.data(), static_cast<uint32_t>(key.size()), buffer, sizeof buffer);
    return result == PALVEX_SUCCESS ? std::string(buffer) : "<" + std::to_string(result) + ">";
  }
  std::string DeviceText() { return DocumentText(Document(PALVEX_DOCUMENT_DEVICE)); }
};

// The exit closes the list even when the request before it goes unanswered, so the success test
// and the timeout test both compare against it.
const std::vector<CommandKind> kLoadCommands{CommandKind::Reset, CommandKind::ModeIn,
                                             CommandKind::DeviceInfoRequest, CommandKind::ModeOut};

// The document read is the printer's, in both answer forms and in blocks.
TEST_F(SimExchangeTest, LoadReadsThePrintersDocument) {
  struct Row {
    const char* name;
    uint8_t extended;
    size_t blockSize;
    // Makes the printer answer in the plain form even when the request asks for the extended one;
    // the engine has to recognise the form from the answer, not from what it asked for.
    bool plainOnly;
    size_t acks;
  };
  const Row rows[] = {
      {"plain", 0, 0, false, 0},
      {"length-prefixed", 1, 0, false, 0},
      {"extended, printer answers plain", 1, 0, true, 0},
      {"plain in blocks of 64", 0, 64, false, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineRig rig(EngineRig::On::Sim);
    rig.printer.SetBlockSize(row.blockSize);
    rig.printer.SetPlainFormOnly(row.plainOnly);
    ASSERT_RESULT(PALVEX_SUCCESS, rig.engine.Load(row.extended));
    EXPECT_TRUE(rig.engine.IsLoad());
    EXPECT_FALSE(rig.printer.InSettingMode());
    std::vector<CommandKind> kinds;
    for (const auto& command : rig.printer.Commands()) {
      // Acks depend on the block size, so they are left out of the sequence and counted on their
      // own below.
      if (command.kind != CommandKind::Ack) kinds.push_back(command.kind);
    }
    EXPECT_EQ(kLoadCommands, kinds);
    EXPECT_EQ(row.acks, rig.printer.CommandsOf(CommandKind::Ack).size());
    // The request's last byte carries the extended flag. It must be 1 in the third row too, where
    // the printer then answers plain.
    EXPECT_EQ(row.extended, rig.printer.CommandsOf(CommandKind::DeviceInfoRequest)[0].bytes.back());
    const auto calls = rig.printer.PortCalls();
    // The port's transfer has to enclose the whole exchange, with no port call before its begin or
    // after its end.
    EXPECT_EQ(PortCall::BeginTransfer, calls.front().call);
    EXPECT_EQ(PortCall::EndTransfer, calls.back().call);
    IJSONParser* device = nullptr;
    ASSERT_RESULT(PALVEX_SUCCESS, rig.engine.GetJOSNParser(PALVEX_DOCUMENT_DEVICE, &device));
    EXPECT_EQ(Normalized(rig.printer.DeviceDocument()), DocumentText(device));
  }
}

TEST_F(SimExchangeTest, LoadThenReadValues) {
  ASSERT_RESULT(PALVEX_SUCCESS, engine.Load(0));
  EXPECT_EQ("SIM-80", Value("Printer/Model"));
  EXPECT_EQ("192.168.192.168", Value("Interface/IPAddress"));
  EXPECT_EQ("<-9995>", Value("Printer/Missing"));
  uint32_t length = 0;
  // 13 is the length of the key "Printer/Model". The reported 7 is the six characters of "SIM-80"
  // plus the terminating null, which is the buffer size a caller needs.
  ASSERT_RESULT(PALVEX_SUCCESS, engine.GetValueLength("Printer/Model", 13, &length));
  EXPECT_EQ(7u, length);
}

// The request goes out at 50 ms (after the entry's answer); its receive times out at
// 60200 ms, and the exit and the end of the transfer still follow.
TEST_F(SimExchangeTest, LoadWithUnansweredRequestStillLeavesTheMode) {
  printer.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoRequest), Fault::Silent());
  // Load reports the request's timeout, even though the exit sent afterwards does take the printer
  // out of the mode.
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, engine.Load(0));
  EXPECT_EQ(kLoadCommands, Kinds());
  EXPECT_EQ(std::vector<uint32_t>{50}, TimesOf(CommandKind::DeviceInfoRequest));
  EXPECT_EQ(std::vector<uint32_t>{60200}, TimesOf(CommandKind::ModeOut));
  EXPECT_FALSE(printer.InSettingMode());
  EXPECT_EQ(PortCall::EndTransfer, printer.PortCalls().back().call);
  EXPECT_FALSE(engine.IsLoad());
}

TEST_F(SimExchangeTest, LoadWithFailingBeginTransferSendsNothing) {
  printer.AddPortStatus({PortCall::BeginTransfer, 1, PALVEX_PORT_UNAVAILABLE});
  EXPECT_RESULT(PALVEX_ERROR_PORT_UNAVAILABLE, engine.Load(0));
  EXPECT_TRUE(printer.Received().empty());
  // A transfer that never began must not be ended either.
  EXPECT_TRUE(printer.PortCallsOf(PortCall::EndTransfer).empty());
}

TEST_F(SimExchangeTest, LoadWithRefusedEntrySendsNoRequest) {
  printer.AddFault(ExchangeSelector::Of(CommandKind::ModeIn), Fault::Refuse());
  EXPECT_RESULT(PALVEX_ERROR_MODE_REFUSED, engine.Load(0));
  // The exit is sent even after a refused entry; only the document request is skipped.
  EXPECT_EQ((std::vector<CommandKind>{CommandKind::Reset, CommandKind::ModeIn,
                                      CommandKind::ModeOut}),
            Kinds());
  EXPECT_EQ(PortCall::EndTransfer, printer.PortCalls().back().call);
}

TEST_F(SimExchangeTest, LoadJoinsAnAnswerThatComesInPieces) {
  // Pieces of 7 bytes, 30 ms apart, with the extended form requested, so the engine has to go on
  // reading across many short reads before the answer is complete.
  printer.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoRequest), Fault::Pieces(7, 30));
  ASSERT_RESULT(PALVEX_SUCCESS, engine.Load(1));
  EXPECT_EQ(Normalized(printer.DeviceDocument()), DeviceText());
}

TEST_F(SimExchangeTest, LoadWithGarbageAnswerKeepsNoDocument) {
  printer.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoRequest), Fault::Garbage());
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, engine.Load(0));
  EXPECT_FALSE(engine.IsLoad());
  // The request left at 50 ms and the exit follows 60000 ms later: a malformed answer still uses
  // up the wait, but ends 150 ms sooner than the silent case's 60200.
  EXPECT_EQ(std::vector<uint32_t>{60050}, TimesOf(CommandKind::ModeOut));
}

// Three unanswered attempts of 5150 ms each; the third ends past 15000 ms.
TEST_F(SimExchangeTest, ModeInAgainstASilentPrinter) {
  // The fault has to cover each ModeIn, since the engine repeats the command. The third attempt
  // may start because 10300 is still below 15000; it ends at 15450, so there is no fourth.
  printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeIn), Fault::Silent());
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, engine.ModeIn());
  EXPECT_EQ((std::vector<uint32_t>{0, 5150, 10300}), TimesOf(CommandKind::ModeIn));
  EXPECT_EQ(15450u, Now());
}

// An answer that comes too late for the first attempt is read by the second.
TEST_F(SimExchangeTest, ModeInLateAnswerIsTakenByTheNextAttempt) {
  // 5500 ms lies past the end of the first attempt at 5150 and inside the second, which could run
  // until 10300.
  printer.AddFault(ExchangeSelector::Of(CommandKind::ModeIn), Fault::Late(5500));
  EXPECT_RESULT(PALVEX_SUCCESS, engine.ModeIn());
  EXPECT_EQ(2u, printer.CommandsOf(CommandKind::ModeIn).size());
  EXPECT_TRUE(printer.InSettingMode());
  // Two entry commands were sent, yet a single exit is enough to leave the mode.
  EXPECT_RESULT(PALVEX_SUCCESS, engine.ModeOut());
  EXPECT_FALSE(printer.InSettingMode());
}

TEST_F(SimExchangeTest, ModeOutWithoutModeInGoesToThePrinter) {
  EXPECT_RESULT(PALVEX_SUCCESS, engine.ModeOut());
  EXPECT_EQ(std::vector<CommandKind>{CommandKind::ModeOut}, Kinds());
  printer.AddFault(ExchangeSelector::Of(CommandKind::ModeOut), Fault::Silent());
  // The first ModeOut has already moved the virtual clock, so the silent one is measured as a
  // difference.
  const uint32_t before = Now();
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, engine.ModeOut());
  EXPECT_EQ(15150u, Now() - before);
}

// A change written with SetDeviceInfo shows in the next Load.
TEST_F(SimExchangeTest, WrittenChangeIsReadBack) {
  ASSERT_RESULT(PALVEX_SUCCESS, engine.Load(0));
  ASSERT_RESULT(PALVEX_SUCCESS, SetValue("Setting/Buzzer", "On", PALVEX_DOCUMENT_CHANGE));
  EXPECT_EQ("Off", Value("Setting/Buzzer"));  // the device document is not the change
  ASSERT_RESULT(PALVEX_SUCCESS, engine.SetDeviceInfo(PALVEX_DOCUMENT_CHANGE));
  const auto writes = printer.CommandsOf(CommandKind::DeviceInfoWrite);
  ASSERT_EQ(1u, writes.size());
  // The JSON text starts after 9 bytes of command framing and runs to the end of the command.
  const std::string sent(writes[0].bytes.begin() + 9, writes[0].bytes.end());
  // Only the changed setting goes out, together with FormatName and Rev, which the test never set
  // itself. Density is absent, and the check after the second Load shows that the printer keeps
  // it.
  EXPECT_EQ(R"({"FormatName":"QK-Form","Rev":"1","Setting":{"Buzzer":"On"}})", sent);
  // SetDeviceInfo neither enters nor leaves the setting mode.
  EXPECT_EQ(CommandKind::DeviceInfoWrite, printer.Commands().back().kind);

  // The device document still holds the old value after the write; only another Load brings in the
  // new one.
  ASSERT_RESULT(PALVEX_SUCCESS, engine.Load(0));
  EXPECT_EQ("On", Value("Setting/Buzzer"));
  EXPECT_EQ("2", Value("Setting/Density"));
}

// Whatever the printer does, the change document is sent once and then discarded.
TEST_F(SimExchangeTest, SetDeviceInfoOutcomes) {
  struct Row {
    const char* name;
    void (*configure)(SimPrinter&);
    int32_t expected;
    // Exact virtual time from the rig's start to the return of SetDeviceInfo. The 50 ms of the
    // accepted row leaves no room for the preparing calls, so those must take no time.
    uint32_t takesMs;
  };
  const Row rows[] = {
      {"accepted", [](SimPrinter&) {}, PALVEX_SUCCESS, 50},
      {"refused", [](SimPrinter& p) { p.SetRefuseWrites(true); }, PALVEX_ERROR_WRITE_REFUSED, 50},
      {"silent",
       [](SimPrinter& p) {
         // Silence costs the 50000 ms wait plus 150 ms, whereas the garbage and failed-write rows
         // end at exactly 50000.
         p.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoWrite), Fault::Silent());
       },
       PALVEX_ERROR_TIMEOUT, 50150},
      {"garbage",
       [](SimPrinter& p) {
         p.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoWrite), Fault::Garbage());
       },
       PALVEX_ERROR_MALFORMED, 50000},
      {"write fails",
       [](SimPrinter& p) {
         p.AddPortStatus({PortCall::Write, 1, PALVEX_PORT_IO_FIRST});
       },
       PALVEX_ERROR_PORT_IO, 50000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineRig rig(EngineRig::On::Sim);
    IJSONParser* device = nullptr;
    ASSERT_RESULT(PALVEX_SUCCESS, rig.engine.GetJOSNParser(PALVEX_DOCUMENT_DEVICE, &device));
    ASSERT_RESULT(PALVEX_SUCCESS,
                  rig.engine.SetValue("Setting/Buzzer", 14, "On", 2, PALVEX_DOCUMENT_CHANGE));
    // Applied after the change is prepared and just before the send, so the fault meets the write
    // itself.
    row.configure(rig.printer);

    EXPECT_RESULT(row.expected, rig.engine.SetDeviceInfo(PALVEX_DOCUMENT_CHANGE));
    EXPECT_EQ(row.takesMs, rig.Now());
    IJSONParser* change = nullptr;
    ASSERT_RESULT(PALVEX_SUCCESS, rig.engine.GetJOSNParser(PALVEX_DOCUMENT_CHANGE, &change));
    char buffer[8] = {};
    uint32_t needed = 0;
    // The change document can still be fetched, but the value set above is gone in each row,
    // failures included. A caller who wants to try again has to set the values anew.
    EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND,
                  change->GetString("Setting/Buzzer", 14, buffer, sizeof buffer, &needed));
  }
}

}  // namespace
