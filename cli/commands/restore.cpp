// restore: a backup's settings applied and its blocks stored where the printer differs.
#include "cli/commands.h"
#include "cli/support/failure.h"
#include "cli/support/open_session.h"
#include "cli/support/settings_guards.h"
#include "tasks/backup_file.h"
#include "tasks/restore_task.h"

namespace palvex::cli {

// Reads and parses the backup before a session is opened, so a file that does not parse ends as a
// usage failure before the printer is involved. The guards and the check flag travel inside the
// request's settings, and the report goes to FinishSettings while the session is still open.
void RunRestore(const GlobalOptions& global, const RestoreOptions& options) {
  std::string error;
  const auto backup = tasks::ParseBackup(ReadText(options.backup), &error);
  if (!backup) throw UsageFailure(options.backup + ": " + error);
  tasks::RestoreRequest request;
  request.settings = RequestOf(options.guards, options.check);
  request.settingsOnly = options.settingsOnly;
  request.prune = options.prune;
  auto session = OpenSession(global);
  const tasks::RestoreReport report = tasks::Restore(*session, *backup, request);
  FinishSettings(*session, report.settings, &report, {options.json, options.diff, options.check},
                 options.guards);
}

}  // namespace palvex::cli
