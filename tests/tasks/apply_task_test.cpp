// Apply on the simulated printer: only what differs is written, once, inside the setting
// mode, and verified; protected keys, refused settings and a wrong identity write nothing.
#include "tasks/apply_task.h"

#include <gtest/gtest.h>

#include <string>

#include "support/result_assert.h"
#include "tasks/settings_report.h"
#include "tasks/task_rig.h"

namespace {

using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::tasks::ApplyReport;
using palvex::tasks::ApplyRequest;
using palvex::tasks::FailedAt;
using palvex::tasks::KeyState;

// Fills in the wanted changes only; the rest of the request keeps its defaults, including the
// protect list that one test clears.
ApplyRequest Wanting(palvex::tasks::Changes wanted) {
  ApplyRequest request;
  request.wanted = std::move(wanted);
  return request;
}

// Renders each key in report order as name=state followed by a space, which is why the expected
// strings below end in a space.
std::string States(const ApplyReport& report) {
  std::string states;
  for (const auto& key : report.keys) {
    states += key.key + "=" + palvex::tasks::KeyStateName(key.state) + " ";
  }
  return states;
}

// The simulated printer starts with Buzzer Off and Density 2, so one wanted key differs and one
// already matches. The second run uses the same session and finds the value the first one wrote.
TEST(Apply, WritesWhatDiffersOnceAndASecondRunWritesNothing) {
  TaskRig rig;
  const ApplyRequest request = Wanting({{"Setting/Buzzer", "On"}, {"Setting/Density", "2"}});
  const ApplyReport first = palvex::tasks::Apply(*rig.session, request);
  ASSERT_TRUE(first.outcome.Ok()) << first.outcome.Line();
  EXPECT_EQ("Setting/Buzzer=changed Setting/Density=unchanged ", States(first));
  EXPECT_TRUE(first.changed);
  EXPECT_EQ("SIM00000001", first.identity);
  // Fatal on mismatch, because front() below needs at least one recorded command.
  ASSERT_EQ(1u, rig.CommandsOf(CommandKind::DeviceInfoWrite));
  const auto write = rig.printer.CommandsOf(CommandKind::DeviceInfoWrite).front().bytes;
  const std::string sent(write.begin(), write.end());
  EXPECT_NE(std::string::npos, sent.find("Buzzer")) << sent;
  EXPECT_EQ(std::string::npos, sent.find("Density")) << "an unchanged key was written";

  const ApplyReport second = palvex::tasks::Apply(*rig.session, request);
  ASSERT_TRUE(second.outcome.Ok()) << second.outcome.Line();
  EXPECT_EQ("Setting/Buzzer=unchanged Setting/Density=unchanged ", States(second));
  EXPECT_FALSE(second.changed);
  EXPECT_FALSE(second.wrote);
  // The count covers both runs on this rig, so 1 means that the second added none.
  EXPECT_EQ(1u, rig.CommandsOf(CommandKind::DeviceInfoWrite)) << "the second run wrote";
  EXPECT_FALSE(rig.printer.InSettingMode());
}

TEST(Apply, ACheckWritesNothingAndSaysWhatWouldChange) {
  TaskRig rig;
  ApplyRequest request = Wanting({{"Setting/Buzzer", "On"}, {"Setting/Density", "2"}});
  request.check = true;
  const ApplyReport report = palvex::tasks::Apply(*rig.session, request);
  ASSERT_TRUE(report.outcome.Ok()) << report.outcome.Line();
  EXPECT_EQ("Setting/Buzzer=would-change Setting/Density=unchanged ", States(report));
  EXPECT_FALSE(report.changed);
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::DeviceInfoWrite));
  // As configuration engines report a check: "changed" says a real run would change.
  const std::string json = palvex::tasks::ApplyReportJson(report, {"sim", true, ""});
  // Position 0 requires the JSON to begin with these two fields, not just to contain them.
  EXPECT_EQ(0u, json.find(R"({"changed":true,"check":true,)")) << json;
}

TEST(Apply, ProtectedKeysAreLeftAloneUnlessTheyAreLifted) {
  TaskRig rig;
  ApplyRequest request =
      Wanting({{"Interface/IPAddress", "10.9.9.9"}, {"Printer/SerialNumber", "NEW"}});
  const ApplyReport kept = palvex::tasks::Apply(*rig.session, request);
  // A protected key does not make the run fail: the outcome is Ok although neither wanted value
  // was written.
  ASSERT_TRUE(kept.outcome.Ok()) << kept.outcome.Line();
  EXPECT_EQ("Interface/IPAddress=protected Printer/SerialNumber=protected ", States(kept));
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::DeviceInfoWrite));
  // With the list empty, the same two wanted values are no longer held back and the next run
  // applies both.
  request.protect.clear();
  const ApplyReport lifted = palvex::tasks::Apply(*rig.session, request);
  ASSERT_TRUE(lifted.outcome.Ok()) << lifted.outcome.Line();
  EXPECT_EQ("Interface/IPAddress=changed Printer/SerialNumber=changed ", States(lifted));
}

// Each row pairs a Buzzer change that would succeed alone with one reason to stop. In the first,
// Density holds a plain value, so no key can be set below it, and that one bad key keeps Buzzer
// from being written too. In the second, the printer's serial number is not the expected one.
TEST(Apply, RefusedSettingsAndAWrongIdentityWriteNothing) {
  const struct {
    const char* name;
    ApplyRequest request;
    FailedAt at;
    const char* detail;
  } rows[] = {
      {"through a value", Wanting({{"Setting/Buzzer", "On"}, {"Setting/Density/X", "1"}}),
       FailedAt::Refused, "Setting/Density/X: refused, Setting/Density is not an object"},
      {"identity",
       [] {
         ApplyRequest r = Wanting({{"Setting/Buzzer", "On"}});
         r.expectedIdentity = "SIM00000002";
         return r;
       }(),
       FailedAt::Identity,
       "identity mismatch: Printer/SerialNumber is \"SIM00000001\", expected \"SIM00000002\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TaskRig rig;
    const ApplyReport report = palvex::tasks::Apply(*rig.session, row.request);
    EXPECT_EQ(row.at, report.outcome.at);
    EXPECT_NE(std::string::npos, report.outcome.detail.find(row.detail)) << report.outcome.detail;
    EXPECT_EQ(0u, rig.CommandsOf(CommandKind::DeviceInfoWrite));
    EXPECT_FALSE(report.changed);
    EXPECT_EQ(KeyState::Failed, report.keys.front().state);  // not applied, and said so
  }
}

// A write the printer refuses, or takes without answering: the document is read back and
// each key says whether it was applied; the failure stays the outcome, and the printer is
// out of its setting mode.
TEST(Apply, AFailedWriteSaysWhichKeysWereAppliedAndLeavesTheSettingMode) {
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "refused");
    TaskRig rig;
    // The fault is tied to the write command, so the read-back that settles each key's state still
    // works.
    rig.printer.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoWrite),
                         silent ? Fault::Silent() : Fault::Refuse());
    const ApplyReport report =
        palvex::tasks::Apply(*rig.session,
                             Wanting({{"Setting/Buzzer", "On"}, {"Setting/Density", "2"}}));
    EXPECT_FALSE(report.outcome.Ok());
    EXPECT_EQ("SetDeviceInfo", report.outcome.call);
    // Silence surfaces as a timeout and a refusal as a refused write, even though in the silent
    // case the read-back finds Buzzer already On.
    EXPECT_RESULT(silent ? PALVEX_ERROR_TIMEOUT : PALVEX_ERROR_WRITE_REFUSED,
                  report.outcome.result);
    // The silent printer merged the change before it failed to answer.
    EXPECT_EQ(std::string("Setting/Buzzer=") + (silent ? "changed" : "failed") +
                  " Setting/Density=unchanged ",
              States(report));
    EXPECT_EQ(silent, report.changed);
    // The first check asks the simulated printer for its actual mode, the second what the report
    // claims; the two must agree.
    EXPECT_FALSE(rig.printer.InSettingMode());
    EXPECT_FALSE(report.outcome.LeftInSettingMode());
  }
}

TEST(ApplyReportJson, GivesEachKeysOutcomeTheChangeAndTheFailure) {
  TaskRig rig;
  rig.printer.SetRefuseWrites(true);
  const ApplyReport report =
      palvex::tasks::Apply(*rig.session, Wanting({{"Setting/Buzzer", "On"}, {"Setting/X", "1"}}));
  ASSERT_FALSE(report.outcome.Ok());
  // Setting/X has no value on the printer, so its entry lacks a "before", while Buzzer shows Off.
  // Slashes in keys come out escaped, and object members appear in alphabetical order. The port
  // and error texts are the ones passed in beside the report.
  EXPECT_EQ(R"({"changed":false,"check":false,"error":"refused","identity":"SIM00000001",)"
            R"("keys":[{"after":"On","before":"Off","key":"Setting\/Buzzer","outcome":"failed"},)"
            R"({"after":"1","key":"Setting\/X","outcome":"failed"}],"leftInSettingMode":false,)"
            R"("ok":false,"port":"sim"})",
            palvex::tasks::ApplyReportJson(report, {"sim", false, "refused"}));
}

}  // namespace
