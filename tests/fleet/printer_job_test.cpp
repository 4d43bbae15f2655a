// The work on one printer: the step a report line names, derived from the task's outcome
// as docs/fleet.md lists it, and the operation's settings reaching the printer's session.
#include "cli/fleet/printer_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "cli/fleet/report_line.h"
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
