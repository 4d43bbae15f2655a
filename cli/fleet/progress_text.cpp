/*
 * Builds the running progress line and the closing summary as plain text from counters and a time.
 * Both word their times through DurationText. The progress line is fitted to a width, the bar
 * giving way first, while the summary runs as long as it needs.
 */
#include "cli/fleet/progress_text.h"

#include <cmath>
#include <cstdio>

namespace palvex::fleet {
namespace {

constexpr size_t kWidestBar = 30;
constexpr size_t kNarrowestBar = 5;

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Bar(size_t finished, size_t total, size_t width) {
  // Integer division rounds down, so 7 of 12 at width 30 fills 17, and an unfinished run does not
  // show a full bar. A total of 0 counts as full, which avoids dividing by zero.
  const size_t filled = total == 0 ? width : finished * width / total;
  return "[" + std::string(filled, '#') + std::string(width - filled, '-') + "] ";
}

}  // namespace

std::string DurationText(double seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 10) return Format("%.1f s", seconds);
  // Rounded before the split, so 59.6 becomes 60 and reads "1 min 00 s", not "60 s".
  const long long whole = std::llround(seconds);
  if (whole < 60) return std::to_string(whole) + " s";
  char text[48];
  std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  return text;
}

std::string ProgressLine(const RunCounts& counts, double elapsedSeconds, size_t width) {
  std::string text = std::to_string(counts.finished) + "/" + std::to_string(counts.total) +
                     " done, " + std::to_string(counts.failed) + " failed, " +
                     std::to_string(counts.running) + " running";
  const double rate = elapsedSeconds > 0 ? counts.finished / elapsedSeconds : 0;
  if (counts.limitReached) {
    text += ", too many failed: no more start";
  } else if (counts.stopping) {
    text += ", stopping (Ctrl-C again ends at once)";
  } else if (counts.finished > 0 && rate > 0) {
    // The rate is the average so far: 20 of 50 in 10 s is 2.0/s, so the remaining 30 give "15 s
    // left".
    text += ", " + Format("%.1f/s", rate) + ", " +
            DurationText((counts.total - counts.finished) / rate) + " left";
  } else {
    text += ", " + DurationText(elapsedSeconds) + " so far";
  }
  // The 3 covers the bar's brackets and space. At width 79 a text of 60 gets a bar of 16; a text
  // longer than 71 stands alone, cut to the width if need be.
  if (text.size() + kNarrowestBar + 3 > width) return text.substr(0, width);
  size_t bar = width - text.size() - 3;
  if (bar > kWidestBar) bar = kWidestBar;
  return Bar(counts.finished, counts.total, bar) + text;
}

std::string SummaryLine(const Tally& tally, double seconds, size_t jobs) {
  std::string text =
      std::to_string(tally.Total()) + (tally.Total() == 1 ? " printer: " : " printers: ");
  if (tally.compared) {
    text += std::to_string(tally.asWanted) + " as wanted, " + std::to_string(tally.drifted) +
            " drifted, " + std::to_string(tally.unreachable) + " unreachable, " +
            std::to_string(tally.mismatched) + " mismatched, ";
    // Unreachable printers are taken out of the failed count, as they are listed on their own: 5
    // failed with 3 unreachable adds "2 failed".
    if (tally.failed > tally.unreachable) {
      text += std::to_string(tally.failed - tally.unreachable) + " failed, ";
    }
  } else {
    text += std::to_string(tally.ok) + " succeeded";
    if (tally.counted) {
      text +=
          " (" + std::to_string(tally.changed) + (tally.checked ? " would change)" : " changed)");
    }
    text += ", " + std::to_string(tally.failed) + " failed, ";
    if (tally.mismatched > 0) text += std::to_string(tally.mismatched) + " identity mismatch, ";
  }
  text += std::to_string(tally.notRun) + " not run";
  if (tally.interrupted > 0) text += ", " + std::to_string(tally.interrupted) + " interrupted";
  if (tally.leftInSettingMode > 0) {
    text += ", " + std::to_string(tally.leftInSettingMode) + " left in the setting mode";
  }
  return text + " (" + DurationText(seconds) + ", " + std::to_string(jobs) + " at a time)";
}

}  // namespace palvex::fleet
