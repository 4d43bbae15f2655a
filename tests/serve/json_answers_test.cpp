// An operation's outcome as the HTTP API words it: the step and message derived from the
// task's outcome, the result's name, and a job that never ran.
#include "cli/serve/json_answers.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <string>
#include <utility>

namespace palvex::serve {
namespace {

// The `extra` text is raw JSON members without braces or a leading comma, as a caller of
// OutcomeBody supplies them. The parse is checked with EXPECT because an ASSERT cannot be used in
// a function that returns a value. Text that is no JSON object therefore gives an empty object, on
// which the tests' later `at` calls throw.
picojson::object Body(const JobResult& result, const std::string& extra = "") {
  picojson::value value;
  const std::string text = OutcomeBody("Op", result, extra);
  EXPECT_TRUE(picojson::parse(value, text).empty()) << text;
  return value.is<picojson::object>() ? value.get<picojson::object>() : picojson::object{};
}

std::string Text(const picojson::object& body, const std::string& key) {
  const auto member = body.find(key);
  return member != body.end() && member->second.is<std::string>()
             ? member->second.get<std::string>()
             : "<none>";
}

TEST(JsonAnswers, AFailureNamesItsStepAndWhatWasBeingDone) {
  struct Row {
    const char* name;
    tasks::Outcome outcome;
    const char* step;
    const char* message;
    int status;
  };
  const Row rows[] = {
      {"a port that did not open",
       tasks::Outcome::Failed(PALVEX_ERROR_PORT_UNAVAILABLE, tasks::FailedAt::PortOpen,
                              "palvex_port_open", "opening port tcp://192.0.2.1", "cannot connect"),
       "open", "opening port tcp://192.0.2.1: cannot connect", 502},
      {"an address with a bad option",
       tasks::Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, tasks::FailedAt::Address,
                              "palvex_port_open", "opening port tcp://h?x=1", "unknown option x"),
       "open", "opening port tcp://h?x=1: unknown option x", 400},
      {"a refused write",
       tasks::Outcome::OfCall(PALVEX_ERROR_WRITE_REFUSED, "SetDeviceInfo",
                              "writing the changes to the printer"),
       "SetDeviceInfo", "writing the changes to the printer (SetDeviceInfo)", 409},
      {"a silent printer",
       tasks::Outcome::OfCall(PALVEX_ERROR_TIMEOUT, "DeleteBlockData", "deleting block A/B", "A/B"),
       "DeleteBlockData", "deleting block A/B (DeleteBlockData)", 504},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JobResult result;
    result.outcome = row.outcome;
    // The success member is passed in on purpose, although each row is a failure: only then does
    // its absence below show that OutcomeBody left it out.
    const picojson::object body = Body(result, "\"extra\":1");
    // picojson holds numbers as doubles, so the codes are compared as such; a 32-bit integer
    // converts without loss.
    EXPECT_EQ(row.outcome.result, body.at("result").get<double>());
    EXPECT_EQ(palvex_result_name(row.outcome.result), Text(body, "name"));
    EXPECT_EQ(palvex_result_text(row.outcome.result), Text(body, "words"));
    EXPECT_EQ(row.step, Text(body, "step"));
    EXPECT_EQ(row.message, Text(body, "message"));
    EXPECT_EQ(0u, body.count("extra")) << "a failure carries no success members";
    EXPECT_EQ(row.status, HttpStatusFor(result));
  }
}

TEST(JsonAnswers, ASuccessCarriesItsMembersAndNoStep) {
  JobResult result;
  result.outcome.ms = 12;
  const picojson::object body = Body(result, "\"size\":3");
  EXPECT_EQ(PALVEX_SUCCESS, body.at("result").get<double>());
  EXPECT_EQ("PALVEX_SUCCESS", Text(body, "name"));
  EXPECT_EQ(3, body.at("size").get<double>());
  EXPECT_EQ(12, body.at("ms").get<double>());
  EXPECT_EQ(0u, body.count("step"));
  EXPECT_EQ(200, HttpStatusFor(result));
}

// The outcome of leaving the setting mode is kept in `modeOut`, apart from the task's own result.
// Both a success and a failure are tried, since neither may hide the warning nor be replaced by
// it.
TEST(JsonAnswers, APrinterLeftInItsSettingModeIsInTheBodyWhateverTheResult) {
  for (const int32_t code : {PALVEX_SUCCESS, PALVEX_ERROR_WRITE_REFUSED}) {
    JobResult result;
    result.outcome.result = code;
    if (code != PALVEX_SUCCESS) result.outcome.at = tasks::FailedAt::Library;
    result.outcome.modeOut = PALVEX_ERROR_MODE_REFUSED;
    const picojson::object body = Body(result, "\"size\":3");
    ASSERT_EQ(1u, body.count("leftInSettingMode")) << code;
    const picojson::object left = body.at("leftInSettingMode").get<picojson::object>();
    EXPECT_EQ(PALVEX_ERROR_MODE_REFUSED, left.at("result").get<double>());
    EXPECT_EQ("PALVEX_ERROR_MODE_REFUSED", Text(left, "name"));
    EXPECT_EQ("POST /api/mode/out", Text(left, "fix"));
    EXPECT_EQ(code, body.at("result").get<double>()) << "the task's own result stays";
  }
  // With a default result the member is absent altogether, not null or empty, so its mere presence
  // is the warning.
  EXPECT_EQ(0u, Body(JobResult{}).count("leftInSettingMode"));
}

// A default outcome reads as a success, so `notRun` has to be looked at before the outcome.
// Otherwise this job would answer 200 with its size instead of 503 with a null result.
TEST(JsonAnswers, AJobThatNeverRanHasNoResult) {
  JobResult result;
  result.notRun = true;
  const picojson::object body = Body(result, "\"size\":3");
  EXPECT_TRUE(body.at("result").is<picojson::null>());
  EXPECT_EQ("not-run", Text(body, "error"));
  EXPECT_EQ(0u, body.count("name"));
  EXPECT_EQ(0u, body.count("size"));
  EXPECT_EQ(503, HttpStatusFor(result));
}

TEST(JsonAnswers, APrintersStatusSaysHowItsPortStands) {
  const std::pair<ServedPrinter::Connection, const char*> rows[] = {
      {ServedPrinter::Connection::Closed, "closed"},
      {ServedPrinter::Connection::Connecting, "connecting"},
      {ServedPrinter::Connection::Open, "open"},
  };
  for (const auto& [connection, name] : rows) {
    ServedPrinter::Status status;
    status.uri = "tcp://printer";
    status.connection = connection;
    picojson::value value;
    const std::string text = StatusMember(0, status);
    // An ASSERT here, because reading an object out of a value that did not parse would throw.
    ASSERT_TRUE(picojson::parse(value, text).empty()) << text;
    EXPECT_EQ(name, Text(value.get<picojson::object>(), "connection")) << text;
  }
}

}  // namespace
}  // namespace palvex::serve
