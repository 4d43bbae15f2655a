/*
 * Pins the JSON line written for a printer and the way back from a report to the printers to run
 * again. Result builds a PrinterResult with the common fields, a test adds what its case needs,
 * and ReportLine turns it into one line without a line end. PrintersToRetry reads such lines,
 * joined by the test, and gives the printers to repeat and a LineProblem for each line it refuses.
 * Members are compared in their order, so moving one within the line breaks tests here.
 */
#include "cli/fleet/report_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace palvex::fleet {
namespace {

// The name also ends the address, so different names give different uris and do not count as the
// same printer in a retry.
PrinterResult Result(const std::string& name, Outcome outcome, int32_t code,
                     const std::string& words) {
  PrinterResult result;
  result.printer = {"tcp://127.0.0.1:" + name, name, 0};
  result.outcome = outcome;
  result.result = code;
  result.words = words;
  return result;
}

TEST(ReportLineTest, OkLineCarriesTheValuesAsJson) {
  PrinterResult ok = Result("9100", Outcome::Ok, 1, "success");
  ok.ms = 171;
  ok.values = R"({"Setting/Density":"2","Setting":{"Buzzer":"Off"}})";
  ok.step = "ignored on success";
  // Slashes are escaped in the uri but not inside values, which shows that values is copied in and
  // not written anew.
  EXPECT_EQ(R"({"name":"9100","uri":"tcp:\/\/127.0.0.1:9100","status":"ok","result":1,)"
            R"("words":"success","ms":171,)"
            R"("values":{"Setting/Density":"2","Setting":{"Buzzer":"Off"}}})",
            ReportLine(ok))
      << "values are embedded as they are";
}

TEST(ReportLineTest, FailureLineNamesTheStepAndEscapesText) {
  PrinterResult failed = Result("a\"b", Outcome::Failed, -60, "the printer cannot be reached");
  failed.step = "opening the port";
  failed.detail = "line1\nline2\ttab\x01";
  EXPECT_EQ(R"({"name":"a\"b","uri":"tcp:\/\/127.0.0.1:a\"b","status":"failed","result":-60,)"
            R"("words":"the printer cannot be reached","step":"opening the port",)"
            R"("detail":"line1\nline2\ttab\u0001","ms":0})",
            ReportLine(failed));
}

TEST(ReportLineTest, APrinterLeftInItsSettingModeSaysSoWhateverItsStatus) {
  for (const Outcome status : {Outcome::Ok, Outcome::Failed}) {
    PrinterResult left = Result("9100", status, status == Outcome::Ok ? 1 : -5003, "w");
    // The mode-out's failure is kept apart from the outcome, so a line can say ok and still carry
    // this member, just before ms.
    left.modeOut = PALVEX_ERROR_TIMEOUT;
    const std::string line = ReportLine(left);
    EXPECT_NE(std::string::npos,
              line.find(R"("leftInSettingMode":{"result":-64,"name":"PALVEX_ERROR_TIMEOUT",)"
                        R"("words":"the printer did not answer in time"},"ms":0)"))
        << line;
  }
  EXPECT_EQ(std::string::npos,
            ReportLine(Result("9100", Outcome::Ok, 1, "success")).find("leftInSettingMode"));
}

TEST(ReportLineTest, PrinterNotRunHasNoResultCode) {
  // The code 0 passed here is no result: the line gives null, so a reader cannot take it for a
  // code.
  const PrinterResult notRun = Result("x", Outcome::NotRun, 0, "not run");
  EXPECT_EQ(R"({"name":"x","uri":"tcp:\/\/127.0.0.1:x","status":"not-run","result":null,)"
            R"("words":"not run","ms":0})",
            ReportLine(notRun));
}

TEST(ReportLineTest, ValuesThatAreNoJsonStayAText) {
  PrinterResult ok = Result("x", Outcome::Ok, 1, "success");
  // Copied in as it is, this would make the whole line unreadable as JSON; quoted, it is kept and
  // the line still parses.
  ok.values = "{broken";
  EXPECT_NE(ReportLine(ok).find(R"("values":"{broken")"), std::string::npos);
}

TEST(ReportLineTest, RetryTakesEveryPrinterThatDidNotSucceed) {
  PrinterResult left = Result("6", Outcome::Ok, 1, "success");
  left.modeOut = PALVEX_ERROR_MODE_REFUSED;
  const std::string report = ReportLine(Result("1", Outcome::Ok, 1, "success")) + "\n" +
                             ReportLine(Result("2", Outcome::Failed, -64, "time-out")) + "\n\n" +
                             ReportLine(Result("3", Outcome::NotRun, 0, "not run")) + "\n" +
                             ReportLine(Result("4", Outcome::Interrupted, 0, "interrupted")) +
                             "\r\n" + ReportLine(Result("5", Outcome::Ok, 1, "success")) + "\n" +
                             ReportLine(left);
  std::vector<LineProblem> problems;
  const std::vector<Printer> retry = PrintersToRetry(report, &problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(4u, retry.size());
  EXPECT_EQ("tcp://127.0.0.1:2", retry[0].uri);
  EXPECT_EQ("2", retry[0].name);
  EXPECT_EQ(2u, retry[0].line);
  EXPECT_EQ("3", retry[1].name);
  EXPECT_EQ(4u, retry[1].line);
  EXPECT_EQ("4", retry[2].name);
  EXPECT_EQ("6", retry[3].name) << "a success that left the printer in its setting mode";
  EXPECT_EQ(7u, retry[3].line);
}

// apply lists every wanted key, diff only those that differ; a mismatch lists none, since
// nothing was compared; the inventory's serial goes into the line and back into a retry.
TEST(ReportLineTest, SettingsLinesCarryTheKeysAndTheSerialComesBack) {
  PrinterResult result = Result("1", Outcome::Ok, 1, "success");
  result.printer.identity = "SN1";
  result.identity = "SN1";
  result.changed = true;
  // The value before is JSON text with its own quotes and goes in as it is, while the value after
  // is plain text that gets quoted. An empty before is left out of the line, as for A/C.
  result.keys = {{"A/B", R"("2")", "5", tasks::KeyState::WouldChange},
                 {"A/C", "", "x", tasks::KeyState::Protected},
                 {"A/D", R"("y")", "y", tasks::KeyState::Unchanged}};
  const std::string keys = R"({"key":"A\/B","outcome":"would-change","before":"2","after":"5"},)"
                           R"({"key":"A\/C","outcome":"protected","after":"x"})";
  result.keysKind = PrinterResult::Keys::Compared;
  EXPECT_NE(std::string::npos,
            ReportLine(result).find(R"("ms":0,"serial":"SN1","identity":"SN1","drifted":true,)"
                                    R"("keys":[)" +
                                    keys + "]}"))
      << ReportLine(result);
  result.keysKind = PrinterResult::Keys::Checked;
  EXPECT_NE(std::string::npos,
            ReportLine(result).find(R"("changed":true,"keys":[)" + keys +
                                    R"(,{"key":"A\/D","outcome":"unchanged","before":"y",)"
                                    R"("after":"y"}]})"))
      << ReportLine(result);
  // The keys and their kind are still filled in, so it is the outcome alone that keeps the list
  // out.
  result.outcome = Outcome::Mismatch;
  const std::string mismatch = ReportLine(result);
  EXPECT_NE(std::string::npos, mismatch.find(R"("status":"mismatch","result":1,)")) << mismatch;
  EXPECT_EQ(std::string::npos, mismatch.find("keys")) << mismatch;

  std::vector<LineProblem> problems;
  const std::vector<Printer> retry = PrintersToRetry(mismatch, &problems);
  ASSERT_EQ(1u, retry.size());
  EXPECT_EQ("SN1", retry[0].identity) << "the retry checks the identity again";
}

TEST(ReportLineTest, RetryRefusesLinesOfOtherKinds) {
  const std::string report =
      "not json\n[1,2]\n{\"uri\":\"tcp://a\",\"status\":\"failed\"}\n"
      "{\"uri\":\"tcp://a\",\"name\":\"a\",\"status\":\"failed\"}\n"
      "{\"uri\":\"tcp://a\",\"name\":\"b\",\"status\":\"failed\"}\n";
  std::vector<LineProblem> problems;
  PrintersToRetry(report, &problems);
  ASSERT_EQ(4u, problems.size());
  EXPECT_EQ(1u, problems[0].line);
  EXPECT_EQ(2u, problems[1].line);
  EXPECT_EQ(3u, problems[2].line);
  EXPECT_EQ(5u, problems[3].line) << "the same printer twice";
}

}  // namespace
}  // namespace palvex::fleet
