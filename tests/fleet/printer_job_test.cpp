// The work on one printer: the step a report line names, derived from the task's outcome
// as docs/fleet.md lists it, and the operation's settings reaching the printer's session.
#include "cli/fleet/printer_job.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/net/sim_server.h"

namespace palvex::fleet {
namespace {

using tasks::FailedAt;
using tasks::Outcome;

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

// Against a simulated printer on loopback (its real pauses, tens of milliseconds).
TEST(PrinterJob, TheModeSwitchSettingReachesThePrinter) {
  for (const bool modeSwitch : {true, false}) {
    SCOPED_TRACE(modeSwitch ? "mode switch" : "no mode switch");
    std::string error;
    palvex::sim::SimServerOptions options;
    options.keepRecord = true;
    auto network = palvex::sim::SimServer::Start(options, {}, &error);
    ASSERT_TRUE(network) << error;
    Operation operation;
    operation.kind = Operation::Kind::BlockDelete;
    operation.name1 = "Logo";
    operation.name2 = "Header";
    operation.modeSwitch = modeSwitch;
    const std::string uri = "tcp://127.0.0.1:" + std::to_string(network->Ports()[0]);
    const PrinterResult result = RunPrinterJob(operation, {uri, "p0", 1});
    EXPECT_EQ("DeleteBlockData", result.step) << "the printer has no such block";
    size_t modeIns = 0;
    network->WithPrinter(0, [&modeIns](palvex::sim::SimPrinter& printer) {
      modeIns = printer.CommandsOf(palvex::sim::CommandKind::ModeIn).size();
    });
    EXPECT_EQ(modeSwitch ? 1u : 0u, modeIns);
  }
}

}  // namespace
}  // namespace palvex::fleet
