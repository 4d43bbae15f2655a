// The device information tasks on the simulated printer: values by key path, and changes
// written into an emptied change document, accepted or refused.
#include "tasks/device_tasks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "palvex/json_parser.h"
#include "support/document_text.h"
#include "support/result_assert.h"
#include "tasks/task_rig.h"

namespace {

using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::tasks::Changes;
using palvex::tasks::Outcome;
using palvex::tasks::Value;

// Density and Speed are strings while Sizes is an array, so the tests meet both kinds of value.
// The checks search the text for pairs such as "Density":"3" without spaces, so they depend on the
// compact form as well as on the values.
constexpr const char* kDocument =
    R"({"Printer":{"Model":"X-100"},"Setting":{"Density":"3","Speed":"2"},"Sizes":[58,80]})";

class DeviceTasksTest : public ::testing::Test {
 protected:
  // The member rig is built before this body runs, so the document is set on a finished rig.
  // GoogleTest makes a new fixture for each test, so no fault or changed value carries over to the
  // next one.
  DeviceTasksTest() { rig.printer.SetDeviceDocument(kDocument); }
  palvex::tasks::Session& Session() { return *rig.session; }
  TaskRig rig;
};

TEST_F(DeviceTasksTest, ReadDeviceInfoLoadsAndGivesTheDocument) {
  std::string json;
  const Outcome outcome = palvex::tasks::ReadDeviceInfo(Session(), &json);
  ASSERT_TRUE(outcome.Ok()) << outcome.Line();
  EXPECT_FALSE(outcome.LeftInSettingMode());
  EXPECT_NE(std::string::npos, json.find(R"("Model":"X-100")")) << json;
  EXPECT_EQ(1u, rig.CommandsOf(CommandKind::DeviceInfoRequest));
}

// Load leaves the setting mode without saying whether the printer did; a printer that
// refuses or ignores that is still reported, beside the values that were read.
TEST_F(DeviceTasksTest, AModeOutRefusedOrIgnoredAfterLoadIsReportedBesideTheValues) {
  // Each fault is paired with the mode-out result it must lead to: a refusal gives MODE_REFUSED,
  // silence gives TIMEOUT.
  const std::pair<Fault, int32_t> faults[] = {{Fault::Refuse(), PALVEX_ERROR_MODE_REFUSED},
                                              {Fault::Silent(), PALVEX_ERROR_TIMEOUT}};
  for (const auto& [fault, left] : faults) {
    SCOPED_TRACE(left);
    // A rig of its own for each fault keeps the faults from piling up on the fixture's printer.
    TaskRig faulty;
    faulty.printer.SetDeviceDocument(kDocument);
    faulty.printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeOut), fault);
    std::string json;
    const Outcome info = palvex::tasks::ReadDeviceInfo(*faulty.session, &json);
    EXPECT_TRUE(info.Ok()) << info.Line();
    EXPECT_RESULT(left, info.modeOut);
    EXPECT_NE(std::string::npos, json.find("X-100"));
    std::vector<Value> values;
    // The fault is set for every mode-out, so it is still in force for this second task on the
    // same session. The values must arrive all the same.
    const Outcome got = palvex::tasks::GetValues(*faulty.session, {"Setting/Density"}, &values);
    EXPECT_TRUE(got.Ok()) << got.Line();
    EXPECT_RESULT(left, got.modeOut);
    ASSERT_EQ(1u, values.size());
    EXPECT_EQ("3", values[0].text);
  }
}

// Two failures have to fit in one outcome: the call names Load, the step that failed first, while
// modeOut holds the refused mode-out separately and does not replace it.
TEST_F(DeviceTasksTest, AModeOutAfterAFailedLoadIsReportedToo) {
  rig.printer.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoRequest), Fault::Refuse());
  rig.printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeOut), Fault::Refuse());
  std::string json;
  const Outcome outcome = palvex::tasks::ReadDeviceInfo(Session(), &json);
  EXPECT_EQ("Load", outcome.call);
  EXPECT_FALSE(outcome.Ok());
  EXPECT_RESULT(PALVEX_ERROR_MODE_REFUSED, outcome.modeOut);
}

TEST_F(DeviceTasksTest, AnAcceptedWriteIsAppliedWhenLeavingTheSettingModeThenFails) {
  std::string json;
  // Reading first, before the fault is set, lets the load and its mode-out go through undisturbed.
  // The refusal can then only meet the mode-out that follows the write.
  ASSERT_TRUE(palvex::tasks::ReadDeviceInfo(Session(), &json).Ok());
  rig.printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeOut), Fault::Refuse());
  const Outcome outcome = palvex::tasks::WriteChanges(Session(), {{"Setting/Density", "6"}});
  EXPECT_TRUE(outcome.Ok()) << outcome.Line();
  EXPECT_RESULT(PALVEX_ERROR_MODE_REFUSED, outcome.modeOut);
  // The printer already holds "6" although it refused the mode-out, which is why the outcome
  // counts as Ok: reporting a failure would suggest that the old value still stands.
  EXPECT_NE(std::string::npos, rig.printer.DeviceDocument().find(R"("Density":"6")"));
}

// For a string, text holds the bare characters and Json() puts the quotes back: 3 against "3". For
// an array or object, text is already JSON. The values come in the order the keys were asked for.
TEST_F(DeviceTasksTest, GetValuesGivesStringsAsTheyAreAndOtherValuesAsJson) {
  std::vector<Value> values;
  const Outcome outcome =
      palvex::tasks::GetValues(Session(), {"Setting/Density", "Sizes", "Printer"}, &values);
  ASSERT_TRUE(outcome.Ok()) << outcome.Line();
  ASSERT_EQ(3u, values.size());
  EXPECT_TRUE(values[0].isString);
  EXPECT_EQ("3", values[0].text);
  EXPECT_EQ(R"("3")", values[0].Json());
  EXPECT_FALSE(values[1].isString);
  EXPECT_EQ("[58,80]", values[1].text);
  EXPECT_EQ(R"({"Model":"X-100"})", values[2].Json());
}

// A printer whose strings hold bytes that are not UTF-8: the JSON texts replace them, a
// string value read for plain output keeps them.
TEST_F(DeviceTasksTest, JsonFromAPrinterIsValidUtf8AndPlainValuesKeepTheirBytes) {
  // Both strings are ill-formed at every byte. C0 never starts a sequence and the 80 after it
  // stands alone, which makes two replacements. ED may only be followed by 80 to 9F, so A0 breaks
  // it off and A0 and 80 then stand alone, which makes three.
  ASSERT_TRUE(rig.printer.SetDeviceDocument(
      "{\"Name\":\"a\xC0\x80\",\"P\":{\"M\":\"\xED\xA0\x80\"},\"Rev\":\"1\"}"));
  const std::string r = "\xEF\xBF\xBD";
  std::string json;
  ASSERT_TRUE(palvex::tasks::ReadDeviceInfo(Session(), &json).Ok());
  EXPECT_EQ("{\"Name\":\"a" + r + r + "\",\"P\":{\"M\":\"" + r + r + r + "\"},\"Rev\":\"1\"}",
            json);
  std::vector<Value> values;
  ASSERT_TRUE(palvex::tasks::GetValues(Session(), {"Name", "P"}, &values).Ok());
  ASSERT_EQ(2u, values.size());
  // The same value gives the printer's raw bytes in text and the replaced ones in Json(), so the
  // replacement must not be done on the stored value itself.
  EXPECT_EQ("a\xC0\x80", values[0].text);
  EXPECT_EQ("\"a" + r + r + "\"", values[0].Json());
  EXPECT_EQ("{\"M\":\"" + r + r + r + "\"}", values[1].Json());
}

TEST_F(DeviceTasksTest, AMissingKeyFailsWithItsNameAndGivesNoValues) {
  // The list is filled beforehand so that an untouched list can be told from an emptied one. The
  // first key asked for does exist, yet its value must not be handed over when the second is
  // missing.
  std::vector<Value> values{Value{"kept", true, "kept"}};
  const Outcome outcome =
      palvex::tasks::GetValues(Session(), {"Setting/Density", "No/Such"}, &values);
  EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND, outcome.result);
  EXPECT_EQ("GetValue", outcome.call);
  EXPECT_EQ("No/Such", outcome.target);
  ASSERT_EQ(1u, values.size());
  EXPECT_EQ("kept", values[0].key);
}

// Nothing has read the document on this session before, so the one request counted here is the
// load made by the write itself.
TEST_F(DeviceTasksTest, WriteChangesLoadsFirstAndWritesInsideTheSettingMode) {
  const Outcome outcome = palvex::tasks::WriteChanges(Session(), {{"Setting/Density", "5"}});
  ASSERT_TRUE(outcome.Ok()) << outcome.Line();
  EXPECT_EQ(1u, rig.CommandsOf(CommandKind::DeviceInfoRequest));
  EXPECT_FALSE(rig.printer.InSettingMode());
  EXPECT_NE(std::string::npos, rig.printer.DeviceDocument().find(R"("Density":"5")"));
}

TEST_F(DeviceTasksTest, ARefusedWriteFailsAndLeavesTheSettingMode) {
  // Only the write command is refused. The load before it and the mode-out after it work, so the
  // failure must name SetDeviceInfo and the printer must still end up outside the setting mode.
  rig.printer.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoWrite), Fault::Refuse());
  const Outcome refused = palvex::tasks::WriteChanges(Session(), {{"Setting/Density", "9"}});
  EXPECT_RESULT(PALVEX_ERROR_WRITE_REFUSED, refused.result);
  EXPECT_EQ("SetDeviceInfo", refused.call);
  EXPECT_FALSE(rig.printer.InSettingMode());
  EXPECT_NE(std::string::npos, rig.printer.DeviceDocument().find(R"("Density":"3")"));
}

TEST_F(DeviceTasksTest, AChangeLeftInTheChangeDocumentDoesNotRideAlong) {
  std::string json;
  ASSERT_TRUE(palvex::tasks::ReadDeviceInfo(Session(), &json).Ok());
  // As an earlier write that failed half-way, or a host, would leave it.
  const std::string stale = "Setting/Speed";
  // This puts Speed "9" straight into the change document through the engine, past the task. The 1
  // is the length of the value "9".
  ASSERT_RESULT(PALVEX_SUCCESS,
                SetValue(Session().Engine(), stale.data(), static_cast<uint32_t>(stale.size()), "9",
                         1, PALVEX_DOCUMENT_CHANGE));
  ASSERT_TRUE(palvex::tasks::WriteChanges(Session(), {{"Setting/Density", "4"}}).Ok());
  const std::string document = rig.printer.DeviceDocument();
  EXPECT_NE(std::string::npos, document.find(R"("Density":"4")")) << document;
  // Had the leftover been sent along with Density, Speed would now be "9". The task therefore has
  // to empty the change document before it puts its own changes in.
  EXPECT_NE(std::string::npos, document.find(R"("Speed":"2")")) << document;
}

TEST_F(DeviceTasksTest, AChangeThatCannotBePutLeavesNothingInTheChangeDocument) {
  // The first change makes Density a string, so no member can be put below it.
  const Changes changes{{"Setting/Density", "7"}, {"Setting/Density/Deep", "x"}};
  const Outcome outcome = palvex::tasks::WriteChanges(Session(), changes);
  EXPECT_FALSE(outcome.Ok());
  EXPECT_EQ("SetValue", outcome.call);
  EXPECT_EQ("Setting/Density/Deep", outcome.target);
  // The failure comes while the changes are being put together, so not even the valid Density
  // change reaches the printer.
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::DeviceInfoWrite));
  // The change document is read back from the engine itself. Density "7" had been put there
  // successfully before the second change failed, so finding no trace of it shows that the task
  // clears up after a failure and leaves nothing for a later write.
  IJSONParser* pending = nullptr;
  ASSERT_RESULT(PALVEX_SUCCESS,
                GetJOSNParser(Session().Engine(), PALVEX_DOCUMENT_CHANGE, &pending));
  const std::string left = DocumentText(pending);
  EXPECT_EQ(std::string::npos, left.find("Density")) << left;
}

TEST_F(DeviceTasksTest, ALoadedDocumentIsNotLoadedAgainForAWrite) {
  std::string json;
  ASSERT_TRUE(palvex::tasks::ReadDeviceInfo(Session(), &json).Ok());
  ASSERT_TRUE(palvex::tasks::WriteChanges(Session(), {{"Setting/Density", "4"}}).Ok());
  // The count is still 1 after both a read and a write: the write uses the document the read has
  // loaded and asks the printer for it only when there is none.
  EXPECT_EQ(1u, rig.CommandsOf(CommandKind::DeviceInfoRequest));
}

}  // namespace
