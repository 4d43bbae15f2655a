// The work on one printer: the step a report line names, derived from the task's outcome
// as docs/fleet.md lists it, and the operation's settings reaching the printer's session.
#include "cli/fleet/printer_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "cli/fleet/report_line.h"
#include "tasks/backup_file.h"
#include "engine/palvex_engine.h"
#include "sim/sim_printer.h"
#include "support/virtual_clock.h"

namespace palvex::fleet {
namespace {

using tasks::FailedAt;
using tasks::Outcome;

// Sessions on `printer` in this process, the engine on the printer's virtual clock.
SessionFactory SessionsOn(palvex::sim::SimPrinter& printer, std::shared_ptr<VirtualClock> clock) {
  return [&printer, clock](const tasks::SessionOptions& options, tasks::Outcome* failure) {
    return tasks::Session::OnPort(&printer, nullptr, options, failure,
                                  [clock](IPort* port) -> IPalvex* {
                                    return new CPalvex(port, clock);
                                  });
  };
}

TEST(PrinterJob, TheReportStepIsTheCallWithTheKeyPathOfAValueCall) {
  struct Row {
    Outcome outcome;
    const char* step;
  };
  const Row rows[] = {
      {Outcome::Failed(PALVEX_ERROR_PORT_UNAVAILABLE, FailedAt::PortOpen, "palvex_port_open",
                       "opening port tcp://127.0.0.1:1", "cannot connect"),
       "opening the port"},
      {Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::Address, "palvex_port_open",
                       "opening port tcp://h?colour=red"),
       "opening the port"},
      {Outcome::OfCall(PALVEX_ERROR_NOT_FOUND, "GetValue", "reading No/Such", "No/Such"),
       "GetValue No/Such"},
      {Outcome::OfCall(PALVEX_ERROR_INVALID_ARGUMENT, "SetValue", "putting A/B", "A/B"),
       "SetValue A/B"},
      {Outcome::OfCall(PALVEX_ERROR_TIMEOUT, "Load", "loading"), "Load"},
      {Outcome::OfCall(PALVEX_ERROR_MODE_REFUSED, "ModeIn", "entering"), "ModeIn"},
      {Outcome::OfCall(PALVEX_ERROR_WRITE_REFUSED, "SetDeviceInfo", "writing"), "SetDeviceInfo"},
      // A block's names are the target, not part of the step.
      {Outcome::OfCall(PALVEX_ERROR_TIMEOUT, "SetBlockData", "storing", "Logo/Header"),
       "SetBlockData"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    EXPECT_EQ(row.step, ReportStep(row.outcome));
  }
}

// The simulated printer in this process, it and its engine on a virtual clock.
TEST(PrinterJob, TheModeSwitchSettingReachesThePrinter) {
  for (const bool modeSwitch : {true, false}) {
    SCOPED_TRACE(modeSwitch ? "mode switch" : "no mode switch");
    const auto clock = MakeVirtualClock();
    palvex::sim::SimPrinter printer([c = clock.get()] { return c->NowMs(); });
    const SessionFactory sessions = SessionsOn(printer, clock);
    Operation operation;
    operation.kind = Operation::Kind::BlockDelete;
    operation.name1 = "Logo";
    operation.name2 = "Header";
    operation.modeSwitch = modeSwitch;
    const PrinterResult result = RunPrinterJob(operation, {"sim", "p0", 1}, sessions);
    EXPECT_EQ("DeleteBlockData", result.step) << "the printer has no such block";
    EXPECT_EQ(modeSwitch ? 1u : 0u, printer.CommandsOf(palvex::sim::CommandKind::ModeIn).size());
  }
}

// `fleet info` on a printer that refuses every mode-out: the values are read, the status is
// ok, and the result says the printer may still be in its setting mode.
TEST(PrinterJob, AFailedModeOutAfterAReadIsInTheResult) {
  const auto clock = MakeVirtualClock();
  palvex::sim::SimPrinter printer([c = clock.get()] { return c->NowMs(); });
  ASSERT_TRUE(printer.SetDeviceDocument(R"({"Printer":{"Model":"X"},"Setting":{"Density":"3"}})"));
  printer.AddFault(palvex::sim::ExchangeSelector::EveryOf(palvex::sim::CommandKind::ModeOut),
                   palvex::sim::Fault::Refuse());
  const SessionFactory sessions = SessionsOn(printer, clock);
  Operation operation;
  operation.kind = Operation::Kind::Info;
  const PrinterResult result = RunPrinterJob(operation, {"sim", "p0", 1}, sessions);
  EXPECT_EQ(fleet::Outcome::Ok, result.outcome) << result.step;
  EXPECT_EQ(PALVEX_ERROR_MODE_REFUSED, result.modeOut);
  EXPECT_NE(std::string::npos, result.values.find("Density")) << result.values;
}

// A printer whose strings hold bytes that are not UTF-8: the report line of `fleet info`
// and of `fleet get` is valid UTF-8 JSON, with U+FFFD in their place.
TEST(PrinterJob, TheReportLineIsValidUtf8WhateverThePrinterSends) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    Operation::Kind kind;
    std::vector<std::string> keys;
    std::string values;
  } rows[] = {
      {Operation::Kind::Info,
       {},
       "\"values\":{\"A\":{\"B\":\"x" + r + r + "\"},\"C\":\"" + r + "\",\"D\":\"1\"}}"},
      {Operation::Kind::Get,
       {"A/B", "A"},
       "\"values\":{\"A\\/B\":\"x" + r + r + "\",\"A\":{\"B\":\"x" + r + r + "\"}}}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.values);
    const auto clock = MakeVirtualClock();
    palvex::sim::SimPrinter printer([c = clock.get()] { return c->NowMs(); });
    ASSERT_TRUE(printer.SetDeviceDocument(
        "{\"A\":{\"B\":\"x\xC0\x80\"},\"C\":\"\xF0\x9F\x98\",\"D\":\"1\"}"));
    Operation operation;
    operation.kind = row.kind;
    operation.keys = row.keys;
    const PrinterResult result =
        RunPrinterJob(operation, {"sim", "p0", 1}, SessionsOn(printer, clock));
    ASSERT_EQ(fleet::Outcome::Ok, result.outcome) << result.step;
    const std::string line = ReportLine(result);
    EXPECT_NE(std::string::npos, line.find(row.values)) << line;
  }
}

// fleet status: the readiness as the report's values; a printer that answers no status
// byte fails at the status request.
TEST(PrinterJob, StatusIsTheReportsValuesAndUnknownFails) {
  const auto clock = MakeVirtualClock();
  palvex::sim::SimPrinter printer([c = clock.get()] { return c->NowMs(); });
  printer.SetPaper(palvex::sim::Paper::Out);
  Operation operation;
  operation.kind = Operation::Kind::Status;
  PrinterResult result = RunPrinterJob(operation, {"sim", "p0", 1}, SessionsOn(printer, clock));
  ASSERT_EQ(fleet::Outcome::Ok, result.outcome) << result.step;
  EXPECT_EQ(R"({"state":"paper-out","statusByte":15})", result.values);

  printer.AddFault(palvex::sim::ExchangeSelector::Of(palvex::sim::CommandKind::TransmitStatus),
                   palvex::sim::Fault::Garbage({0x00, 0x00}));
  result = RunPrinterJob(operation, {"sim", "p0", 1}, SessionsOn(printer, clock));
  EXPECT_EQ(fleet::Outcome::Failed, result.outcome);
  EXPECT_EQ(PALVEX_ERROR_MALFORMED, result.result);
  EXPECT_EQ("GS r 1", result.step);
  EXPECT_EQ("", result.values);
}

// The run stopping while a printer is at work: its running call ends, the next does not
// start, the printer leaves its setting mode, and the result is interrupted at that call.
TEST(PrinterJob, AStopDuringTheWorkEndsItAtTheNextCallAfterTheModeOut) {
  const auto clock = MakeVirtualClock();
  palvex::sim::SimPrinter printer([c = clock.get()] { return c->NowMs(); });
  std::atomic<bool> stop{false};
  const SessionFactory inner = SessionsOn(printer, clock);
  const SessionFactory sessions = [&](const tasks::SessionOptions& options, Outcome* failure) {
    auto session = inner(options, failure);
    session->SetCallRunner([&stop](const std::string& call, const std::function<int32_t()>& body) {
      const int32_t result = body();
      if (call == "ModeIn") stop = true;
      return result;
    });
    return session;
  };
  Operation operation;
  operation.kind = Operation::Kind::BlockDelete;
  operation.name1 = "Logo";
  operation.name2 = "Header";
  const PrinterResult result = RunPrinterJob(operation, {"sim", "p0", 1}, sessions, &stop);
  EXPECT_EQ(fleet::Outcome::Interrupted, result.outcome);
  EXPECT_EQ("DeleteBlockData", result.step);
  EXPECT_EQ(0u, printer.CommandsOf(palvex::sim::CommandKind::BlockDelete).size());
  EXPECT_EQ(1u, printer.CommandsOf(palvex::sim::CommandKind::ModeOut).size());
  EXPECT_FALSE(printer.InSettingMode());
  EXPECT_FALSE(result.LeftInSettingMode());
}

// The settings operations on a simulated printer of density 2, inventory serial given or not.
struct SettingsCase {
  const char* name;
  Operation::Kind kind;
  bool check;
  std::string serial;  // the inventory's serial=; empty: none
  fleet::Outcome outcome;
  bool changed;
  size_t writes;  // device-information writes the printer saw
};

class SettingsJob : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsJob, Row) {
  const SettingsCase& row = GetParam();
  const auto clock = MakeVirtualClock();
  palvex::sim::SimPrinter printer([c = clock.get()] { return c->NowMs(); });
  ASSERT_TRUE(printer.SetDeviceDocument(
      R"({"Printer":{"SerialNumber":"SN1"},"Setting":{"Density":"2","Cut":"On"}})"));
  auto request = std::make_shared<tasks::ApplyRequest>();
  request->wanted = {{"Setting/Density", "5"},
                     {"Setting/Cut", "On"},
                     {"Printer/SerialNumber", "X"}};
  request->check = row.check;
  Operation operation;
  operation.kind = row.kind;
  operation.settings = request;
  const PrinterResult result =
      RunPrinterJob(operation, {"sim", "p0", 1, row.serial}, SessionsOn(printer, clock));
  ASSERT_EQ(row.outcome, result.outcome) << result.step << ": " << result.detail;
  EXPECT_EQ(row.changed, result.changed);
  EXPECT_EQ(row.writes, printer.CommandsOf(palvex::sim::CommandKind::DeviceInfoWrite).size());
  EXPECT_EQ("SN1", result.identity);
  const std::string line = ReportLine(result);
  if (row.outcome == fleet::Outcome::Mismatch) {
    EXPECT_EQ("checking the identity", result.step);
    EXPECT_NE(std::string::npos, line.find(R"("status":"mismatch")")) << line;
    EXPECT_EQ(std::string::npos, line.find(R"("keys")")) << line;
    return;
  }
  // The protected serial number differs but is left alone: listed, never written.
  const char* density = row.kind == Operation::Kind::Diff ? "would-change"
                        : row.check                       ? "would-change"
                                                          : "changed";
  EXPECT_NE(std::string::npos, line.find(std::string(R"({"key":"Setting\/Density","outcome":")") +
                                         density + R"(","before":"2","after":"5"})"))
      << line;
  EXPECT_NE(std::string::npos, line.find(R"("outcome":"protected")")) << line;
  const bool listsUnchanged = line.find(R"("outcome":"unchanged")") != std::string::npos;
  EXPECT_EQ(row.kind != Operation::Kind::Diff, listsUnchanged)
      << "diff lists only the keys that differ: " << line;
  EXPECT_NE(std::string::npos, line.find(row.kind == Operation::Kind::Diff ? R"("drifted":true)"
                                                                           : R"("changed":true)"))
      << line;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SettingsJob,
    ::testing::Values(SettingsCase{"ApplyWritesWhatDiffers", Operation::Kind::Apply, false, "",
                                   fleet::Outcome::Ok, true, 1},
                      SettingsCase{"ApplyWithTheInventorysSerial", Operation::Kind::Apply, false,
                                   "SN1", fleet::Outcome::Ok, true, 1},
                      SettingsCase{"ACheckWritesNothing", Operation::Kind::Apply, true, "",
                                   fleet::Outcome::Ok, true, 0},
                      SettingsCase{"DiffWritesNothingThoughTheRequestDoesNotSayCheck",
                                   Operation::Kind::Diff, false, "", fleet::Outcome::Ok, true, 0},
                      SettingsCase{"AnotherSerialIsNotTouched", Operation::Kind::Apply, false,
                                   "SN2", fleet::Outcome::Mismatch, false, 0},
                      SettingsCase{"DiffReportsAMismatchToo", Operation::Kind::Diff, false, "SN2",
                                   fleet::Outcome::Mismatch, false, 0}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// The operations that do not load for themselves check the inventory's serial first: a
// printer with another is not written to; status is not checked.
TEST(PrinterJob, TheOtherOperationsCheckTheInventorysSerialFirst) {
  const struct {
    Operation::Kind kind;
    const char* serial;
    fleet::Outcome outcome;
  } rows[] = {
      {Operation::Kind::Set, "SN2", fleet::Outcome::Mismatch},
      {Operation::Kind::Set, "SN1", fleet::Outcome::Ok},
      {Operation::Kind::BlockPut, "SN2", fleet::Outcome::Mismatch},
      {Operation::Kind::Info, "SN2", fleet::Outcome::Mismatch},
      {Operation::Kind::Info, "SN1", fleet::Outcome::Ok},
      {Operation::Kind::Get, "SN1", fleet::Outcome::Ok},
      {Operation::Kind::Get, "SN2", fleet::Outcome::Mismatch},
      {Operation::Kind::Status, "SN2", fleet::Outcome::Ok},
  };
  for (const auto& row : rows) {
    Operation operation;
    operation.kind = row.kind;
    SCOPED_TRACE(operation.Name() + " " + row.serial);
    const auto clock = MakeVirtualClock();
    palvex::sim::SimPrinter printer([c = clock.get()] { return c->NowMs(); });
    ASSERT_TRUE(printer.SetDeviceDocument(
        R"({"FormatName":"QK-Form","Rev":"1","Printer":{"SerialNumber":"SN1"}})"));
    operation.changes = {{"Setting/Density", "5"}};
    operation.keys = {"Printer/SerialNumber"};
    operation.name1 = "Logo";
    operation.name2 = "Header";
    operation.data = std::make_shared<const std::vector<uint8_t>>(3, uint8_t{7});
    const PrinterResult result =
        RunPrinterJob(operation, {"sim", "p0", 1, row.serial}, SessionsOn(printer, clock));
    EXPECT_EQ(row.outcome, result.outcome) << result.step << ": " << result.detail;
    if (row.outcome == fleet::Outcome::Mismatch) {
      EXPECT_EQ(0u, printer.CommandsOf(palvex::sim::CommandKind::DeviceInfoWrite).size());
      EXPECT_EQ(0u, printer.CommandsOf(palvex::sim::CommandKind::BlockStore).size());
      EXPECT_EQ("", result.values);
    }
  }
}

// fleet backup: the backup file's text with the inventory's address and the identity; a
// printer with another identity gives none.
TEST(PrinterJob, BackupGivesTheFilesTextAndChecksTheSerial) {
  const auto clock = MakeVirtualClock();
  palvex::sim::SimPrinter printer([c = clock.get()] { return c->NowMs(); });
  ASSERT_TRUE(printer.SetDeviceDocument(R"({"Printer":{"SerialNumber":"SN1"}})"));
  Operation operation;
  operation.kind = Operation::Kind::Backup;
  PrinterResult result =
      RunPrinterJob(operation, {"sim", "p0", 1, "SN1"}, SessionsOn(printer, clock));
  ASSERT_EQ(fleet::Outcome::Ok, result.outcome) << result.step << ": " << result.detail;
  std::string error;
  const auto backup = tasks::ParseBackup(result.backup, &error);
  ASSERT_TRUE(backup) << error;
  EXPECT_EQ("sim", backup->port);
  EXPECT_EQ("SN1", backup->identity);
  EXPECT_EQ(20u, backup->created.size()) << backup->created;

  result = RunPrinterJob(operation, {"sim", "p0", 1, "SN9"}, SessionsOn(printer, clock));
  EXPECT_EQ(fleet::Outcome::Mismatch, result.outcome);
  EXPECT_EQ("", result.backup);
}

// Without a session factory the printer's own address is opened (here one that refuses
// at once).
TEST(PrinterJob, TheDefaultSessionOpensThePrintersAddress) {
  const PrinterResult result =
      RunPrinterJob(Operation{}, {"tcp://127.0.0.1:1?connect=500", "p0", 1});
  EXPECT_EQ(fleet::Outcome::Failed, result.outcome);
  EXPECT_EQ("opening the port", result.step);
  EXPECT_NE(std::string::npos, result.detail.find("127.0.0.1:1")) << result.detail;
}

}  // namespace
}  // namespace palvex::fleet
