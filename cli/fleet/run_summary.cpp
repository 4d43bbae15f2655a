#include "cli/fleet/run_summary.h"

#include "palvex/palvex.h"

namespace palvex::fleet {
namespace {

constexpr size_t kFailuresListed = 10;

}  // namespace

void RunSummary::Count(const PrinterResult& result) {
  if (result.LeftInSettingMode()) {
    ++tally.leftInSettingMode;
    if (leftOn.size() < kFailuresListed) leftOn.push_back(result);
  }
  switch (result.outcome) {
    case Outcome::Ok: ++tally.ok; break;
    case Outcome::Failed:
      ++tally.failed;
      if (failures.size() < kFailuresListed) failures.push_back(result);
      break;
    case Outcome::NotRun: ++tally.notRun; break;
    case Outcome::Interrupted: ++tally.interrupted; break;
  }
}

std::string RunSummary::Text(double seconds, size_t jobs, const std::string& report) const {
  std::string text = SummaryLine(tally, seconds, jobs) + "\n";
  for (const PrinterResult& failure : failures) {
    text += "  failed: " + failure.printer.name;
    if (failure.printer.name != failure.printer.uri) text += " (" + failure.printer.uri + ")";
    text += ": error " + std::to_string(failure.result) + ": " + failure.words + " (" +
            palvex_result_name(failure.result) + ")";
    if (!failure.step.empty()) text += ", in " + failure.step;
    if (!failure.detail.empty()) text += ": " + failure.detail;
    text += "\n";
  }
  if (tally.failed > failures.size()) {
    text += "  ... and " + std::to_string(tally.failed - failures.size()) +
            " more failed; see the report" + (report == "-" ? "" : " " + report) + "\n";
  }
  for (const PrinterResult& left : leftOn) {
    text += "  warning: " + left.printer.name;
    if (left.printer.name != left.printer.uri) text += " (" + left.printer.uri + ")";
    text += " may still be in its setting mode: error " + std::to_string(left.modeOut) + ": " +
            palvex_result_text(left.modeOut) + " (" + palvex_result_name(left.modeOut) +
            "); leave it with: palvex --port " + left.printer.uri + " mode out\n";
  }
  if (tally.leftInSettingMode > leftOn.size()) {
    text += "  ... and " + std::to_string(tally.leftInSettingMode - leftOn.size()) +
            " more left in the setting mode; see the report" + (report == "-" ? "" : " " + report) +
            "\n";
  }
  return text;
}

}  // namespace palvex::fleet
