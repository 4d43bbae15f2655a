// A stop asked for while a task runs: the running call ends, no further call starts but
// leaving the setting mode, and the outcome names the call that was not started.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/result_assert.h"
#include "tasks/block_tasks.h"
#include "tasks/device_tasks.h"
#include "tasks/task_rig.h"

namespace {

using palvex::sim::CommandKind;
using palvex::tasks::BlockName;
using palvex::tasks::Bytes;
using palvex::tasks::FailedAt;
using palvex::tasks::Outcome;
using palvex::tasks::Session;

// Asks the session to stop while the library call `during` runs (after it has ended on the
// printer's side, as a Ctrl-C during the call would).
void StopDuring(TaskRig& rig, const std::string& during) {
  Session* session = rig.session.get();
  session->SetCallRunner(
      [session, during](const std::string& call, const std::function<int32_t()>& body) {
        const int32_t result = body();
        if (call == during) session->RequestStop();
        return result;
      });
}

TEST(StopRequest, NoCallAfterTheRunningOneButLeavingTheSettingMode) {
  struct Row {
    const char* what;
    const char* during;   // the call running when the stop comes
    const char* skipped;  // the first call not started
    std::function<Outcome(Session&)> task;
    CommandKind notSent;
  };
  const Row rows[] = {
      {"set: stopped while entering the setting mode", "ModeIn", "SetDeviceInfo",
       [](Session& s) {
         return palvex::tasks::WriteChanges(s, {{"Setting/Density", "6"}});
       },
       CommandKind::DeviceInfoWrite},
      {"set: stopped while loading", "Load", "ModeIn",
       [](Session& s) {
         return palvex::tasks::WriteChanges(s, {{"Setting/Density", "6"}});
       },
       CommandKind::DeviceInfoWrite},
      {"block put", "ModeIn", "SetBlockData",
       [](Session& s) {
         return palvex::tasks::StoreBlock(s, BlockName{"Logo", "A"}, Bytes(9, 1));
       },
       CommandKind::BlockStore},
      {"block delete", "ModeIn", "DeleteBlockData",
       [](Session& s) {
         return palvex::tasks::DeleteBlock(s, BlockName{"Logo", "A"});
       },
       CommandKind::BlockDelete},
      {"block get", "ModeIn", "GetBlockData",
       [](Session& s) {
         Bytes bytes;
         return palvex::tasks::ReadBlock(s, BlockName{"Logo", "A"}, &bytes);
       },
       CommandKind::BlockGet},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TaskRig rig;
    const std::string before = rig.printer.DeviceDocument();
    StopDuring(rig, row.during);
    const Outcome outcome = row.task(*rig.session);
    EXPECT_EQ(FailedAt::Interrupted, outcome.at);
    EXPECT_RESULT(PALVEX_ERROR_PORT_ABORTED, outcome.result);
    EXPECT_EQ(row.skipped, outcome.call);
    EXPECT_EQ(0u, rig.CommandsOf(row.notSent));
    EXPECT_FALSE(outcome.LeftInSettingMode());
    EXPECT_FALSE(rig.printer.InSettingMode());
    EXPECT_GE(rig.CommandsOf(CommandKind::ModeOut), 1u);
    EXPECT_EQ(before, rig.printer.DeviceDocument());
  }
}

TEST(StopRequest, ACallThatEndedBeforeTheStopKeepsItsOutcome) {
  TaskRig rig;
  StopDuring(rig, "SetDeviceInfo");
  const Outcome outcome = palvex::tasks::WriteChanges(*rig.session, {{"Setting/Density", "6"}});
  EXPECT_TRUE(outcome.Ok()) << outcome.Line();
  EXPECT_TRUE(rig.session->StopRequested());
  EXPECT_EQ(1u, rig.CommandsOf(CommandKind::DeviceInfoWrite));
  EXPECT_FALSE(rig.printer.InSettingMode());
}

TEST(StopRequest, AStopBeforeTheTaskSendsNothing) {
  TaskRig rig;
  rig.session->RequestStop();
  std::string json;
  const Outcome outcome = palvex::tasks::ReadDeviceInfo(*rig.session, &json);
  EXPECT_EQ(FailedAt::Interrupted, outcome.at);
  EXPECT_EQ("Load", outcome.call);
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::DeviceInfoRequest));
  EXPECT_TRUE(json.empty());
}

}  // namespace
