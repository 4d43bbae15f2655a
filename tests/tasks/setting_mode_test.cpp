// The setting mode around a task: entered first, left on every way out, the body's failure
// reported before a failure to leave.
#include "tasks/setting_mode.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/result_assert.h"
#include "tasks/task_rig.h"

namespace {

using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::tasks::InSettingMode;
using palvex::tasks::Outcome;

Outcome Refused() {
  return Outcome::OfCall(PALVEX_ERROR_WRITE_REFUSED, "SetDeviceInfo", "writing");
}

TEST(InSettingMode, EntersRunsAndLeaves) {
  TaskRig rig;
  bool inside = false;
  const Outcome outcome = InSettingMode(*rig.session, [&] {
    inside = rig.printer.InSettingMode();
    return Outcome{};
  });
  EXPECT_TRUE(outcome.Ok());
  EXPECT_TRUE(inside);
  EXPECT_FALSE(rig.printer.InSettingMode());
}

TEST(InSettingMode, ARefusedEntryIsTheOutcomeAndTheBodyDoesNotRun) {
  TaskRig rig;
  rig.printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeIn), Fault::Refuse());
  bool ran = false;
  const Outcome outcome = InSettingMode(*rig.session, [&] {
    ran = true;
    return Outcome{};
  });
  EXPECT_RESULT(PALVEX_ERROR_MODE_REFUSED, outcome.result);
  EXPECT_EQ("ModeIn", outcome.call);
  EXPECT_FALSE(ran);
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::ModeOut));
}

TEST(InSettingMode, AFailedBodyStillLeavesAndIsTheOneReported) {
  TaskRig rig;
  rig.printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeOut), Fault::Silent());
  const Outcome outcome = InSettingMode(*rig.session, [] { return Refused(); });
  EXPECT_RESULT(PALVEX_ERROR_WRITE_REFUSED, outcome.result);
  EXPECT_EQ("SetDeviceInfo", outcome.call);
  EXPECT_GE(rig.CommandsOf(CommandKind::ModeOut), 1u);
}

TEST(InSettingMode, AFailureToLeaveAfterASuccessIsTheOutcome) {
  TaskRig rig;
  rig.printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeOut), Fault::Silent());
  const Outcome outcome = InSettingMode(*rig.session, [] { return Outcome{}; });
  EXPECT_FALSE(outcome.Ok());
  EXPECT_EQ("ModeOut", outcome.call);
  EXPECT_EQ("leaving the setting mode", outcome.doing);
}

TEST(InSettingMode, ABodyThatThrowsStillLeaves) {
  TaskRig rig;
  EXPECT_THROW(InSettingMode(*rig.session, []() -> Outcome { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(1u, rig.CommandsOf(CommandKind::ModeOut));
  EXPECT_FALSE(rig.printer.InSettingMode());
}

TEST(InSettingMode, WithoutTheModeSwitchOnlyTheBodyRuns) {
  TaskRig rig(false);
  const Outcome outcome = InSettingMode(*rig.session, [] { return Refused(); });
  EXPECT_RESULT(PALVEX_ERROR_WRITE_REFUSED, outcome.result);
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::ModeIn));
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::ModeOut));
}

}  // namespace
