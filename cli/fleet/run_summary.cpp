/*
 * Adds up the results of a run one by one and turns them into the closing text. Count updates the
 * tally for each result and keeps copies of the first few worth naming, in the order they arrive.
 * Text then writes the summary line, the kept results and, where the tally is larger than a list,
 * how many were not named. Text changes nothing, so it can be called at any point for the results
 * counted so far.
 */
#include "cli/fleet/run_summary.h"

#include "palvex/palvex.h"
#include "tasks/outcome.h"
#include "tasks/settings_report.h"

namespace palvex::fleet {
namespace {

// Limits each of the three lists on its own, so a long run keeps few results in memory; the tally
// goes on counting past it. Failures and mismatches share one list.
constexpr size_t kFailuresListed = 10;

// The port did not open, or it failed or went silent: the printer was not reached.
bool Unreachable(const PrinterResult& result) {
  return result.step == "opening the port" || tasks::PortMayBeGone(result.result);
}

std::string Who(const PrinterResult& result) {
  std::string who = result.printer.name;
  if (result.printer.name != result.printer.uri) who += " (" + result.printer.uri + ")";
  return who;
}

// "Setting/Density: "2" -> "5", Setting/Cut: (none) -> "On"" of the keys that differ.
std::string DriftText(const PrinterResult& result) {
  std::string text;
  for (const tasks::KeyOutcome& key : result.keys) {
    if (key.state != tasks::KeyState::WouldChange && key.state != tasks::KeyState::Protected) {
      continue;
    }
    std::string line = tasks::KeyLine(key, true);
    // If the line had no space, find would give npos, and npos + 1 wraps to 0, which leaves the
    // line whole.
    line = line.substr(line.find(' ') + 1);  // without the state's word
    text += (text.empty() ? "" : ", ") + line;
  }
  return text;
}

}  // namespace

void RunSummary::Count(const PrinterResult& result) {
  // Stands before the switch because it does not depend on the outcome: a printer counted as ok
  // can be listed here as well.
  if (result.LeftInSettingMode()) {
    ++tally.leftInSettingMode;
    if (leftOn.size() < kFailuresListed) leftOn.push_back(result);
  }
  const bool compared = result.keysKind == PrinterResult::Keys::Compared;
  tally.compared = tally.compared || compared;
  // One result is enough to set these flags for the whole run. A Checked result sets both counted
  // and checked, a Compared one sets neither.
  tally.counted = tally.counted || (result.keysKind != PrinterResult::Keys::None && !compared);
  tally.checked = tally.checked || result.keysKind == PrinterResult::Keys::Checked;
  switch (result.outcome) {
    case Outcome::Ok:
      ++tally.ok;
      if (result.changed && !compared) ++tally.changed;
      // For a diff, changed means that the printer differs from the profile, so it feeds drifted
      // or asWanted and leaves tally.changed alone.
      if (compared) ++(result.changed ? tally.drifted : tally.asWanted);
      if (compared && result.changed && drifted.size() < kFailuresListed) {
        drifted.push_back(result);
      }
      break;
    case Outcome::Failed:
      ++tally.failed;
      if (Unreachable(result)) ++tally.unreachable;
      if (failures.size() < kFailuresListed) failures.push_back(result);
      break;
    case Outcome::Mismatch:
      ++tally.mismatched;
      if (failures.size() < kFailuresListed) failures.push_back(result);
      break;
    case Outcome::NotRun: ++tally.notRun; break;
    case Outcome::Interrupted: ++tally.interrupted; break;
  }
}

std::string RunSummary::Text(double seconds, size_t jobs, const std::string& report) const {
  std::string text = SummaryLine(tally, seconds, jobs) + "\n";
  for (const PrinterResult& failure : failures) {
    if (failure.outcome == Outcome::Mismatch) {
      std::string detail = failure.detail;
      const std::string said = "identity mismatch: ";
      // The detail may already begin with these words; they are cut so that the line does not say
      // them twice.
      if (detail.rfind(said, 0) == 0) detail.erase(0, said.size());
      text += "  identity mismatch: " + Who(failure) + ": " + detail + "\n";
      continue;
    }
    text += "  failed: " + Who(failure) + ": error " + std::to_string(failure.result) + ": " +
            failure.words + " (" + palvex_result_name(failure.result) + ")";
    if (!failure.step.empty()) text += ", in " + failure.step;
    if (!failure.detail.empty()) text += ": " + failure.detail;
    std::string notApplied;
    for (const tasks::KeyOutcome& key : failure.keys) {
      if (key.state == tasks::KeyState::Failed)
        notApplied += (notApplied.empty() ? "" : ", ") + key.key;
    }
    if (!notApplied.empty()) text += "; not applied: " + notApplied;
    text += "\n";
  }
  // The list holds both kinds, so it is measured against their sum: 13 failed and 2 mismatched
  // with 10 kept gives "... and 5 more failed".
  if (tally.failed + tally.mismatched > failures.size()) {
    text += "  ... and " + std::to_string(tally.failed + tally.mismatched - failures.size()) +
            " more failed; see the report" + (report == "-" ? "" : " " + report) + "\n";
  }
  for (const PrinterResult& drift : drifted) {
    text += "  drifted: " + Who(drift) + ": " + DriftText(drift) + "\n";
  }
  if (tally.drifted > drifted.size()) {
    text += "  ... and " + std::to_string(tally.drifted - drifted.size()) +
            " more drifted; see the report" + (report == "-" ? "" : " " + report) + "\n";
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
