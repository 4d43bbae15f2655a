// diff: two sets of settings (saved files or printers) compared key path by key path.
#include <string>

#include "cli/commands.h"
#include "cli/support/failure.h"
#include "cli/support/open_session.h"
#include "cli/support/settings_guards.h"
#include "cli/support/standard_output.h"
#include "tasks/device_tasks.h"
#include "tasks/settings_diff.h"

namespace palvex::cli {
namespace {

// A port address, as --port takes it; anything else names a file.
bool IsPortAddress(const std::string& text) {
  return text == "sim" || text.find("://") != std::string::npos || text.rfind("serial:", 0) == 0 ||
         text.rfind("file:", 0) == 0;
}

std::string SettingsOf(const GlobalOptions& global, const std::string& source) {
  std::string error;
  if (!IsPortAddress(source)) {
    const auto settings = tasks::SettingsOfFile(ReadText(source), &error);
    if (!settings) throw UsageFailure(source + ": " + error);
    return *settings;
  }
  GlobalOptions printer = global;
  printer.port = source;
  auto session = OpenSession(printer);
  std::string json;
  CheckModeLeftOn(*session, CheckOn(*session, tasks::ReadDeviceInfo(*session, &json)));
  return json;
}

tasks::Leaves LeavesOf(const std::string& source, const std::string& settings) {
  std::string error;
  auto leaves = tasks::LeavesOf(settings, &error);
  if (!leaves) throw UsageFailure(source + ": " + error);
  return *leaves;
}

// Prints the differences; true when there are any.
bool Compare(const GlobalOptions& global, const DiffOptions& options) {
  const tasks::Leaves a = LeavesOf(options.a, SettingsOf(global, options.a));
  const tasks::Leaves b = LeavesOf(options.b, SettingsOf(global, options.b));
  tasks::KeyPatterns ignore = options.ignore;
  if (options.ignoreProtected) {
    for (const std::string& pattern : tasks::DefaultProtectedKeys()) ignore.push_back(pattern);
  }
  const auto differences = tasks::Diff(a, b, ignore);
  if (options.json) {
    WriteOut(tasks::DifferencesJson(differences) + "\n");
  } else {
    std::string text;
    for (const tasks::Difference& difference : differences) {
      text += tasks::DifferenceLine(difference) + "\n";
    }
    WriteOut(text);
  }
  return !differences.empty();
}

}  // namespace

void RunDiff(const GlobalOptions& global, const DiffOptions& options) {
  bool differ = false;
  try {
    differ = Compare(global, options);
  } catch (const Failure& failure) {
    const ExitCode code = failure.Code();
    if (code == ExitCode::Interrupted || code == ExitCode::Terminated) throw;
    throw Failure(ExitCode::Usage, failure.what());  // diff's "failed"
  }
  if (differ) throw Failure(ExitCode::Differ, "");
}

}  // namespace palvex::cli
