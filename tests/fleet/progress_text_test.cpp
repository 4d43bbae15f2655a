/*
 * Fixes the exact text a fleet run shows while it works and when it ends. Counts builds the
 * snapshot that goes to ProgressLine with the elapsed seconds and the width in columns; a Tally
 * filled in by hand goes to SummaryLine with the seconds and the number of printers at a time.
 * Most checks compare whole strings, so a changed space or comma fails them.
 */
#include "cli/fleet/progress_text.h"

#include <gtest/gtest.h>

#include <string>

namespace palvex::fleet {
namespace {

RunCounts Counts(size_t total, size_t running, size_t finished, size_t failed,
                 bool stopping = false) {
  RunCounts counts;
  counts.total = total;
  counts.running = running;
  counts.finished = finished;
  counts.failed = failed;
  counts.stopping = stopping;
  return counts;
}

TEST(ProgressTextTest, LineShowsCountsRateAndTimeLeft) {
  // 50 finished in 2.0 s is 25.0/s, and the 100 left take 4.0 s at that rate. The bar stops at 30
  // cells though the width is 200, with 30 * 50 / 150 = 10 of them filled.
  EXPECT_EQ(
      "[##########--------------------] 50/150 done, 3 failed, 64 running, 25.0/s, 4.0 s left",
      ProgressLine(Counts(150, 64, 50, 3), 2.0, 200));
}

TEST(ProgressTextTest, BeforeTheFirstResultTheTimeSoFar) {
  const std::string line = ProgressLine(Counts(10, 10, 0, 0), 0.5, 70);
  // The text takes 45 columns, the brackets and the space 3, which leaves 70 - 48 = 22 cells.
  EXPECT_EQ("[" + std::string(22, '-') + "] 0/10 done, 0 failed, 10 running, 0.5 s so far", line);
  EXPECT_EQ(70u, line.size()) << "the bar fills the width";
}

TEST(ProgressTextTest, StoppingSaysSoInsteadOfTheTimeLeft) {
  const std::string line = ProgressLine(Counts(10, 2, 4, 0, true), 3.0, 200);
  EXPECT_NE(line.find("2 running, stopping"), std::string::npos) << line;
  EXPECT_EQ(std::string::npos, line.find("left")) << line;
}

TEST(ProgressTextTest, NarrowTerminalLosesTheBarThenIsCut) {
  const RunCounts counts = Counts(150, 64, 50, 3);
  const std::string text = "50/150 done, 3 failed, 64 running, 25.0/s, 4.0 s left";
  // Two spare columns cannot hold the brackets, a space and a cell, so the bar goes entirely.
  EXPECT_EQ(text, ProgressLine(counts, 2.0, text.size() + 2));
  EXPECT_EQ(text.substr(0, 20), ProgressLine(counts, 2.0, 20));
}

TEST(ProgressTextTest, DurationsReadAsAPersonWouldSayThem) {
  EXPECT_EQ("0.4 s", DurationText(0.44));
  EXPECT_EQ("12 s", DurationText(12.4));
  EXPECT_EQ("1 min 05 s", DurationText(65.2));
  EXPECT_EQ("0.0 s", DurationText(-1));
}

TEST(ProgressTextTest, SummaryCountsEveryOutcome) {
  Tally tally;
  tally.ok = 195;
  tally.failed = 4;
  tally.notRun = 1;
  EXPECT_EQ("200 printers: 195 succeeded, 4 failed, 1 not run (12 s, 64 at a time)",
            SummaryLine(tally, 12, 64));
  tally.interrupted = 2;
  EXPECT_NE(SummaryLine(tally, 12, 64).find("2 interrupted"), std::string::npos);
  EXPECT_EQ(SummaryLine(tally, 12, 64).find("setting mode"), std::string::npos);
  tally.leftInSettingMode = 3;
  EXPECT_NE(SummaryLine(tally, 12, 64).find(", 3 left in the setting mode"), std::string::npos);
}

TEST(ProgressTextTest, ApplyCountsTheChangedAndDiffTheDrift) {
  Tally apply;
  apply.ok = 3;
  apply.failed = 1;
  apply.mismatched = 1;
  apply.counted = true;
  apply.changed = 2;
  EXPECT_EQ(
      "5 printers: 3 succeeded (2 changed), 1 failed, 1 identity mismatch, 0 not run "
      "(1.0 s, 8 at a time)",
      SummaryLine(apply, 1, 8));
  apply.checked = true;
  EXPECT_NE(SummaryLine(apply, 1, 8).find("(2 would change)"), std::string::npos);

  Tally diff;
  // ok splits into as wanted and drifted (5 = 3 + 2), and failed includes the unreachable, so 3 -
  // 2 = 1 is shown as failed.
  diff.compared = true;
  diff.ok = 5;
  diff.asWanted = 3;
  diff.drifted = 2;
  diff.failed = 3;
  diff.unreachable = 2;
  diff.mismatched = 1;
  diff.notRun = 1;
  EXPECT_EQ(
      "10 printers: 3 as wanted, 2 drifted, 2 unreachable, 1 mismatched, 1 failed, 1 not "
      "run (1.0 s, 8 at a time)",
      SummaryLine(diff, 1, 8));
}

}  // namespace
}  // namespace palvex::fleet
