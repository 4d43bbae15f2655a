// diff: two sets of settings (saved files or printers) compared key path by key path, and
// the blocks of two backups by their digests.
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/support/failure.h"
#include "cli/support/open_session.h"
#include "cli/support/settings_guards.h"
#include "cli/support/standard_output.h"
#include "palvex/ports/port_open.h"
#include "tasks/backup_file.h"
#include "tasks/device_tasks.h"
#include "tasks/settings_diff.h"

namespace palvex::cli {
namespace {

// What one side of the comparison holds: its settings' leaves, and a backup's block
// digests when its blocks were saved.
struct Side {
  tasks::Leaves settings;
  std::optional<tasks::Leaves> blocks;
};

// A port address, as --port takes it (with this system's own forms, such as COM3 on
// Windows); anything else names a file.
bool IsPortAddress(const std::string& text) {
  return text == "sim" || text.find("://") != std::string::npos || text.rfind("serial:", 0) == 0 ||
         text.rfind("file:", 0) == 0 || !ports::PrinterKeyOfAddress(text).empty();
}

tasks::Leaves LeavesOf(const std::string& source, const std::string& settings) {
  std::string error;
  auto leaves = tasks::LeavesOf(settings, &error);
  if (!leaves) throw UsageFailure(source + ": " + error);
  return *leaves;
}

Side SideOf(const GlobalOptions& global, const std::string& source) {
  std::string error;
  if (!IsPortAddress(source)) {
    const std::string text = ReadText(source);
    const auto settings = tasks::SettingsOfFile(text, &error);
    if (!settings) throw UsageFailure(source + ": " + error);
    Side side{LeavesOf(source, *settings), std::nullopt};
    if (tasks::IsBackup(text)) {
      const auto backup = tasks::ParseBackup(text, &error);
      if (!backup) throw UsageFailure(source + ": " + error);
      if (backup->blocksSaved) side.blocks = tasks::BlockDigests(*backup);
    }
    return side;
  }
  GlobalOptions printer = global;
  printer.port = source;
  auto session = OpenSession(printer);
  std::string json;
  CheckModeLeftOn(*session, CheckOn(*session, tasks::ReadDeviceInfo(*session, &json)));
  return {LeavesOf(source, json), std::nullopt};
}

std::string Lines(const std::vector<tasks::Difference>& differences, const std::string& what) {
  std::string text;
  for (tasks::Difference difference : differences) {
    difference.key = what + difference.key;
    text += tasks::DifferenceLine(difference) + "\n";
  }
  return text;
}

// Prints the differences; true when there are any.
bool Compare(const GlobalOptions& global, const DiffOptions& options) {
  const Side a = SideOf(global, options.a);
  const Side b = SideOf(global, options.b);
  tasks::KeyPatterns ignore = options.ignore;
  if (options.ignoreProtected) {
    for (const std::string& pattern : tasks::DefaultProtectedKeys()) ignore.push_back(pattern);
  }
  const auto differences = tasks::Diff(a.settings, b.settings, ignore);
  std::optional<std::vector<tasks::Difference>> blocks;
  if (a.blocks && b.blocks) blocks = tasks::Diff(*a.blocks, *b.blocks);
  if (options.json) {
    WriteOut(tasks::DifferencesJson(differences, blocks ? &*blocks : nullptr) + "\n");
  } else {
    WriteOut(Lines(differences, "") + (blocks ? Lines(*blocks, "block ") : ""));
  }
  return !differences.empty() || (blocks && !blocks->empty());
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
