/*
 * Turns the command line's guards into a task request, and afterwards turns the task's report into
 * output, warnings and the final failure. RequestOf comes before the task and FinishSettings after
 * it; both get their key patterns from PatternsOf. The report goes to standard output first, then
 * the warnings to stderr, and the task's failure is raised last so that it hides neither.
 */
#include "cli/support/settings_guards.h"

#include <cstdio>

#include "cli/support/file_bytes.h"
#include "cli/support/outcome_failure.h"
#include "cli/support/standard_output.h"
#include "tasks/settings_report.h"

namespace palvex::cli {
namespace {

// The protected patterns as given, whether or not --include-protected lifts them.
tasks::KeyPatterns PatternsOf(const SettingsGuards& guards) {
  // The first source that is given wins: patterns on the command line keep the file from being
  // read at all.
  if (!guards.protect.empty()) return guards.protect;
  if (!guards.protectFile.empty()) return tasks::ParseKeyPatterns(ReadText(guards.protectFile));
  return tasks::DefaultProtectedKeys();
}

void Warn(const std::string& text) {
  // Flushed first, so that on a shared terminal the warning follows what was printed before it.
  std::fflush(stdout);
  std::fprintf(stderr, "warning: %s\n", text.c_str());
}

// The key paths changed (or to be changed) that the patterns protect.
std::string ProtectedChanged(const tasks::ApplyReport& report, const tasks::KeyPatterns& keys) {
  std::string found;
  for (const tasks::KeyOutcome& key : report.keys) {
    // A dry run reports WouldChange where a real run reports Changed, so both count here.
    const bool changing =
        key.state == tasks::KeyState::Changed || key.state == tasks::KeyState::WouldChange;
    if (!changing || !tasks::MatchesAny(keys, key.key)) continue;
    found += (found.empty() ? "" : ", ") + key.key;
  }
  return found;
}

void PrintLines(const tasks::ApplyReport& settings, const tasks::RestoreReport* restore,
                const ReportForm& form) {
  std::string text;
  for (const tasks::KeyOutcome& key : settings.keys) {
    text += tasks::KeyLine(key, form.values) + "\n";
  }
  if (restore != nullptr) {
    for (const tasks::BlockOutcome& block : restore->blocks) {
      text += tasks::BlockLine(block) + "\n";
    }
  }
  // With form.check the summary reads "check: ...; nothing written".
  text += (form.check ? "check: " : "") + tasks::KeysSummary(settings);
  if (form.check) text += "; nothing written";
  WriteOut(text + "\n");
}

}  // namespace

tasks::ApplyRequest RequestOf(const SettingsGuards& guards, bool check) {
  tasks::ApplyRequest request;
  // An empty pattern list lifts the protection.
  request.protect = guards.includeProtected ? tasks::KeyPatterns{} : PatternsOf(guards);
  request.check = check;
  request.identityKey = guards.identityKey;
  request.expectedIdentity = guards.expectIdentity;
  return request;
}

std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void FinishSettings(PrinterSession& session, const tasks::ApplyReport& settings,
                    const tasks::RestoreReport* restore, const ReportForm& form,
                    const SettingsGuards& guards) {
  // A restore has an outcome of its own, which takes the place of the one in the settings report.
  const tasks::Outcome& outcome = restore ? restore->outcome : settings.outcome;
  const std::string port = session.Session().Address();
  if (form.json) {
    tasks::ReportContext context{port, form.check, ""};
    // The failure's words go into the JSON now, as the failure itself is thrown only at the end.
    if (!outcome.Ok()) context.error = FailureOf(outcome, port).what();
    WriteOut((restore ? tasks::RestoreReportJson(*restore, context)
                      : tasks::ApplyReportJson(settings, context)) +
             "\n");
  } else {
    PrintLines(settings, restore, form);
  }
  if (guards.includeProtected) {
    // The request carried no patterns in this case, so they are worked out again from the guards.
    const std::string changed = ProtectedChanged(settings, PatternsOf(guards));
    if (!changed.empty()) {
      Warn(std::string("protected keys ") + (form.check ? "would change" : "changed") + ": " +
           changed + "; a printer given a new network address is reached at that address " +
           "from then on (change --port and the inventory to it)");
    }
  }
  if (restore != nullptr && !restore->blocksNote.empty()) {
    Warn("blocks not restored: " + restore->blocksNote);
  }
  const std::string notApplied = tasks::KeysIn(settings, tasks::KeyState::Failed);
  if (!notApplied.empty()) Warn("not applied: " + notApplied);
  // Must stay last: a throw here would skip any output or warning placed after it.
  CheckModeLeftOn(session, CheckOn(session, outcome));
}

}  // namespace palvex::cli
