// The setting mode around a task: entered first, left on every way out, the body's result
// reported with a failure to leave beside it.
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

// A failure made by hand, with no command sent, so that the command counts in the tests come from
// InSettingMode alone.
Outcome Refused() {
  return Outcome::OfCall(PALVEX_ERROR_WRITE_REFUSED, "SetDeviceInfo", "writing");
}

TEST(InSettingMode, EntersRunsAndLeaves) {
  TaskRig rig;
  bool inside = false;
  const Outcome outcome = InSettingMode(*rig.session, [&] {
    // Asked from within the body, the printer's own state proves that the mode was entered first.
    // Since inside starts as false, a body that never runs fails the test as well.
    inside = rig.printer.InSettingMode();
    return Outcome{};
  });
  EXPECT_TRUE(outcome.Ok());
  EXPECT_TRUE(inside);
  EXPECT_FALSE(rig.printer.InSettingMode());
}

TEST(InSettingMode, ARefusedEntryIsTheOutcomeAndTheBodyDoesNotRun) {
  TaskRig rig;
  // The fault covers every ModeIn, so repeating the command would not get the mode entered either.
  rig.printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeIn), Fault::Refuse());
  bool ran = false;
  const Outcome outcome = InSettingMode(*rig.session, [&] {
    ran = true;
    return Outcome{};
  });
  EXPECT_RESULT(PALVEX_ERROR_MODE_REFUSED, outcome.result);
  EXPECT_EQ("ModeIn", outcome.call);
  EXPECT_FALSE(ran);
  // A mode that was not entered is not left: ModeOut goes out only after a successful entry.
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::ModeOut));
}

TEST(InSettingMode, AFailedBodyStillLeavesAndIsTheOneReported) {
  TaskRig rig;
  const Outcome outcome = InSettingMode(*rig.session, [] { return Refused(); });
  EXPECT_RESULT(PALVEX_ERROR_WRITE_REFUSED, outcome.result);
  EXPECT_EQ("SetDeviceInfo", outcome.call);
  // This speaks of the printer and not of the body: ModeOut went through, so the failed write
  // leaves nothing to put right.
  EXPECT_FALSE(outcome.LeftInSettingMode());
  EXPECT_EQ(1u, rig.CommandsOf(CommandKind::ModeOut));
}

// A failed ModeOut, after a body that succeeded or failed, never replaces the body's result
// and is always carried beside it.
TEST(InSettingMode, AFailureToLeaveIsReportedBesideTheBodysResult) {
  struct Case {
    const char* name;
    Fault modeOut;
    bool bodyOk;
    int32_t left;
  };
  // The cases cross two ways for ModeOut to fail with two results of the body. A refusal and a
  // silence must stay distinguishable, hence the two codes in left; the silent cases are waited
  // out on the rig's virtual clock.
  const Case cases[] = {
      {"refused after a success", Fault::Refuse(), true, PALVEX_ERROR_MODE_REFUSED},
      {"refused after a failure", Fault::Refuse(), false, PALVEX_ERROR_MODE_REFUSED},
      {"silent after a success", Fault::Silent(), true, PALVEX_ERROR_TIMEOUT},
      {"silent after a failure", Fault::Silent(), false, PALVEX_ERROR_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskRig rig;
    rig.printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeOut), c.modeOut);
    const Outcome outcome =
        InSettingMode(*rig.session, [&] { return c.bodyOk ? Outcome{} : Refused(); });
    EXPECT_EQ(c.bodyOk, outcome.Ok());
    // For "refused after a failure", result is PALVEX_ERROR_WRITE_REFUSED from the body while
    // modeOut holds PALVEX_ERROR_MODE_REFUSED. After a success, Ok() stays true, so a caller has
    // to ask LeftInSettingMode() as well.
    EXPECT_RESULT(c.bodyOk ? PALVEX_SUCCESS : PALVEX_ERROR_WRITE_REFUSED, outcome.result);
    EXPECT_TRUE(outcome.LeftInSettingMode());
    EXPECT_RESULT(c.left, outcome.modeOut);
  }
}

TEST(InSettingMode, ABodyThatThrowsStillLeaves) {
  TaskRig rig;
  // The return type is spelled out because a body that only throws would otherwise be deduced as
  // returning void. The exception must reach the caller unchanged, after ModeOut has been sent.
  EXPECT_THROW(InSettingMode(*rig.session, []() -> Outcome { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(1u, rig.CommandsOf(CommandKind::ModeOut));
  EXPECT_FALSE(rig.printer.InSettingMode());
}

TEST(InSettingMode, WithoutTheModeSwitchOnlyTheBodyRuns) {
  // The rig passes false on as options.modeSwitch. The body then runs with no mode commands around
  // it, and its failure comes back as it is.
  TaskRig rig(false);
  const Outcome outcome = InSettingMode(*rig.session, [] { return Refused(); });
  EXPECT_RESULT(PALVEX_ERROR_WRITE_REFUSED, outcome.result);
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::ModeIn));
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::ModeOut));
}

}  // namespace
