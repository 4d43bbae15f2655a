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

namespace {

/// A JSON text as the engine's documents write it (members in name order).
std::string Normalized(const std::string& json) {
  CJSONParser document;
  EXPECT_EQ(document.Parse(ByteBuffer(json)), PALVEX_SUCCESS);
  ByteBuffer text;
  EXPECT_EQ(document.Serialize(text), PALVEX_SUCCESS);
  return text.ToString();
}

using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::sim::PortCall;
using palvex::sim::PortStatusFault;
using palvex::sim::SimPrinter;

class SimExchangeTest : public SimEngineTest {
 protected:
  std::vector<CommandKind> Kinds() const {
    std::vector<CommandKind> kinds;
    for (const auto& command : printer.Commands()) kinds.push_back(command.kind);
    return kinds;
  }
  std::vector<uint32_t> TimesOf(CommandKind kind) const {
    std::vector<uint32_t> times;
    for (const auto& command : printer.CommandsOf(kind)) {
      times.push_back(command.atMs - clock->Start());
    }
    return times;
  }
  std::string Value(const std::string& key) {
    char buffer[128];
    const int32_t result =
        engine.GetValue(key.data(), static_cast<uint32_t>(key.size()), buffer, sizeof buffer);
    return result == PALVEX_SUCCESS ? std::string(buffer) : "<" + std::to_string(result) + ">";
  }
  std::string DeviceText() { return DocumentText(Document(PALVEX_DOCUMENT_DEVICE)); }
};

const std::vector<CommandKind> kLoadCommands{CommandKind::Reset, CommandKind::ModeIn,
                                             CommandKind::DeviceInfoRequest,
                                             CommandKind::ModeOut};

// The document read is the printer's, in both answer forms and in blocks.
TEST_F(SimExchangeTest, LoadReadsThePrintersDocument) {
  struct Row {
    const char* name;
    uint8_t extended;
    size_t blockSize;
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
    ASSERT_EQ(rig.engine.Load(row.extended), PALVEX_SUCCESS);
    EXPECT_TRUE(rig.engine.IsLoad());
    EXPECT_FALSE(rig.printer.InSettingMode());
    std::vector<CommandKind> kinds;
    for (const auto& command : rig.printer.Commands()) {
      if (command.kind != CommandKind::Ack) kinds.push_back(command.kind);
    }
    EXPECT_EQ(kinds, kLoadCommands);
    EXPECT_EQ(rig.printer.CommandsOf(CommandKind::Ack).size(), row.acks);
    EXPECT_EQ(rig.printer.CommandsOf(CommandKind::DeviceInfoRequest)[0].bytes.back(),
              row.extended);
    const auto calls = rig.printer.PortCalls();
    EXPECT_EQ(calls.front().call, PortCall::BeginTransfer);
    EXPECT_EQ(calls.back().call, PortCall::EndTransfer);
    IJSONParser* device = nullptr;
    ASSERT_EQ(rig.engine.GetJOSNParser(PALVEX_DOCUMENT_DEVICE, &device), PALVEX_SUCCESS);
    EXPECT_EQ(DocumentText(device), Normalized(rig.printer.DeviceDocument()));
  }
}

TEST_F(SimExchangeTest, LoadThenReadValues) {
  ASSERT_EQ(engine.Load(0), PALVEX_SUCCESS);
  EXPECT_EQ(Value("Printer/Model"), "SIM-80");
  EXPECT_EQ(Value("Interface/IPAddress"), "192.168.192.168");
  EXPECT_EQ(Value("Printer/Missing"), "<-9995>");
  uint32_t length = 0;
  ASSERT_EQ(engine.GetValueLength("Printer/Model", 13, &length), PALVEX_SUCCESS);
  EXPECT_EQ(length, 7u);
}

// The request goes out at 50 ms (after the entry's answer); its receive times out at
// 60200 ms, and the exit and the end of the transfer still follow.
TEST_F(SimExchangeTest, LoadWithUnansweredRequestStillLeavesTheMode) {
  printer.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoRequest), Fault::Silent());
  EXPECT_EQ(engine.Load(0), PALVEX_ERROR_TIMEOUT);
  EXPECT_EQ(Kinds(), kLoadCommands);
  EXPECT_EQ(TimesOf(CommandKind::DeviceInfoRequest), std::vector<uint32_t>{50});
  EXPECT_EQ(TimesOf(CommandKind::ModeOut), std::vector<uint32_t>{60200});
  EXPECT_FALSE(printer.InSettingMode());
  EXPECT_EQ(printer.PortCalls().back().call, PortCall::EndTransfer);
  EXPECT_FALSE(engine.IsLoad());
}

TEST_F(SimExchangeTest, LoadWithFailingBeginTransferSendsNothing) {
  printer.AddPortStatus({PortCall::BeginTransfer, 1, PALVEX_PORT_UNAVAILABLE});
  EXPECT_EQ(engine.Load(0), PALVEX_ERROR_PORT_UNAVAILABLE);
  EXPECT_TRUE(printer.Received().empty());
  EXPECT_TRUE(printer.PortCallsOf(PortCall::EndTransfer).empty());
}

TEST_F(SimExchangeTest, LoadWithRefusedEntrySendsNoRequest) {
  printer.AddFault(ExchangeSelector::Of(CommandKind::ModeIn), Fault::Refuse());
  EXPECT_EQ(engine.Load(0), PALVEX_ERROR_MODE_REFUSED);
  EXPECT_EQ(Kinds(), (std::vector<CommandKind>{CommandKind::Reset, CommandKind::ModeIn,
                                               CommandKind::ModeOut}));
  EXPECT_EQ(printer.PortCalls().back().call, PortCall::EndTransfer);
}

TEST_F(SimExchangeTest, LoadJoinsAnAnswerThatComesInPieces) {
  printer.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoRequest), Fault::Pieces(7, 30));
  ASSERT_EQ(engine.Load(1), PALVEX_SUCCESS);
  EXPECT_EQ(DeviceText(), Normalized(printer.DeviceDocument()));
}

TEST_F(SimExchangeTest, LoadWithGarbageAnswerKeepsNoDocument) {
  printer.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoRequest), Fault::Garbage());
  EXPECT_EQ(engine.Load(0), PALVEX_ERROR_MALFORMED);
  EXPECT_FALSE(engine.IsLoad());
  EXPECT_EQ(TimesOf(CommandKind::ModeOut), std::vector<uint32_t>{60050});
}

// Three unanswered attempts of 5150 ms each; the third ends past 15000 ms.
TEST_F(SimExchangeTest, ModeInAgainstASilentPrinter) {
  printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeIn), Fault::Silent());
  EXPECT_EQ(engine.ModeIn(), PALVEX_ERROR_TIMEOUT);
  EXPECT_EQ(TimesOf(CommandKind::ModeIn), (std::vector<uint32_t>{0, 5150, 10300}));
  EXPECT_EQ(Now(), 15450u);
}

// An answer that comes too late for the first attempt is read by the second.
TEST_F(SimExchangeTest, ModeInLateAnswerIsTakenByTheNextAttempt) {
  printer.AddFault(ExchangeSelector::Of(CommandKind::ModeIn), Fault::Late(5500));
  EXPECT_EQ(engine.ModeIn(), PALVEX_SUCCESS);
  EXPECT_EQ(printer.CommandsOf(CommandKind::ModeIn).size(), 2u);
  EXPECT_TRUE(printer.InSettingMode());
  EXPECT_EQ(engine.ModeOut(), PALVEX_SUCCESS);
  EXPECT_FALSE(printer.InSettingMode());
}

TEST_F(SimExchangeTest, ModeOutWithoutModeInGoesToThePrinter) {
  EXPECT_EQ(engine.ModeOut(), PALVEX_SUCCESS);
  EXPECT_EQ(Kinds(), std::vector<CommandKind>{CommandKind::ModeOut});
  printer.AddFault(ExchangeSelector::Of(CommandKind::ModeOut), Fault::Silent());
  const uint32_t before = Now();
  EXPECT_EQ(engine.ModeOut(), PALVEX_ERROR_TIMEOUT);
  EXPECT_EQ(Now() - before, 15150u);
}

// A change written with SetDeviceInfo shows in the next Load.
TEST_F(SimExchangeTest, WrittenChangeIsReadBack) {
  ASSERT_EQ(engine.Load(0), PALVEX_SUCCESS);
  ASSERT_EQ(SetValue("Setting/Buzzer", "On", PALVEX_DOCUMENT_CHANGE), PALVEX_SUCCESS);
  EXPECT_EQ(Value("Setting/Buzzer"), "Off");  // the device document is not the change
  ASSERT_EQ(engine.SetDeviceInfo(PALVEX_DOCUMENT_CHANGE), PALVEX_SUCCESS);
  const auto writes = printer.CommandsOf(CommandKind::DeviceInfoWrite);
  ASSERT_EQ(writes.size(), 1u);
  const std::string sent(writes[0].bytes.begin() + 9, writes[0].bytes.end());
  EXPECT_EQ(sent, R"({"FormatName":"QK-Form","Rev":"1","Setting":{"Buzzer":"On"}})");
  // SetDeviceInfo neither enters nor leaves the setting mode.
  EXPECT_EQ(printer.Commands().back().kind, CommandKind::DeviceInfoWrite);

  ASSERT_EQ(engine.Load(0), PALVEX_SUCCESS);
  EXPECT_EQ(Value("Setting/Buzzer"), "On");
  EXPECT_EQ(Value("Setting/Density"), "2");
}

// Whatever the printer does, the change document is sent once and then discarded.
TEST_F(SimExchangeTest, SetDeviceInfoOutcomes) {
  struct Row {
    const char* name;
    void (*configure)(SimPrinter&);
    int32_t expected;
    uint32_t takesMs;
  };
  const Row rows[] = {
      {"accepted", [](SimPrinter&) {}, PALVEX_SUCCESS, 50},
      {"refused", [](SimPrinter& p) { p.SetRefuseWrites(true); }, PALVEX_ERROR_WRITE_REFUSED, 50},
      {"silent",
       [](SimPrinter& p) {
         p.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoWrite), Fault::Silent());
       },
       PALVEX_ERROR_TIMEOUT, 50150},
      {"garbage",
       [](SimPrinter& p) {
         p.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoWrite), Fault::Garbage());
       },
       PALVEX_ERROR_MALFORMED, 50000},
      {"write fails",
       [](SimPrinter& p) { p.AddPortStatus({PortCall::Write, 1, PALVEX_PORT_IO_FIRST}); },
       PALVEX_ERROR_PORT_IO, 50000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineRig rig(EngineRig::On::Sim);
    IJSONParser* device = nullptr;
    ASSERT_EQ(rig.engine.GetJOSNParser(PALVEX_DOCUMENT_DEVICE, &device), PALVEX_SUCCESS);
    ASSERT_EQ(rig.engine.SetValue("Setting/Buzzer", 14, "On", 2, PALVEX_DOCUMENT_CHANGE),
              PALVEX_SUCCESS);
    row.configure(rig.printer);

    EXPECT_EQ(rig.engine.SetDeviceInfo(PALVEX_DOCUMENT_CHANGE), row.expected);
    EXPECT_EQ(rig.Now(), row.takesMs);
    IJSONParser* change = nullptr;
    ASSERT_EQ(rig.engine.GetJOSNParser(PALVEX_DOCUMENT_CHANGE, &change), PALVEX_SUCCESS);
    char buffer[8] = {};
    uint32_t needed = 0;
    EXPECT_EQ(change->GetString("Setting/Buzzer", 14, buffer, sizeof buffer, &needed),
              PALVEX_ERROR_NOT_FOUND);
  }
}

}  // namespace
