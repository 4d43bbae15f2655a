// What apply and restore share: the protected keys and identity of the command line as a
// request of the printer tasks, and their report printed as lines or as one JSON object.
#ifndef PALVEX_CLI_SUPPORT_SETTINGS_GUARDS_H
#define PALVEX_CLI_SUPPORT_SETTINGS_GUARDS_H

#include <string>

#include "cli/options.h"
#include "cli/support/open_session.h"
#include "tasks/apply_task.h"
#include "tasks/restore_task.h"

namespace palvex::cli {

/// The request without its wanted settings: the protected keys (--protect, else those of
/// --protect-file, else the defaults; none with --include-protected), the identity key
/// and the identity expected. Throws the Failure of a --protect-file that cannot be read.
tasks::ApplyRequest RequestOf(const SettingsGuards& guards, bool check);

/// The text of a file ("-": standard input); throws Failure (ExitCode::File) when it
/// cannot be read.
std::string ReadText(const std::string& path);

/// How a report is printed.
struct ReportForm {
  bool json = false;    ///< one JSON object on standard output
  bool values = false;  ///< old and new values on each line (--diff)
  bool check = false;   ///< a dry run
};

/// Prints the report of apply (`restore` null) or restore: a line per key and block and a
/// summary, or the JSON object (tasks/settings_report.h), also on failure. Then warns on
/// stderr of protected keys changed (a printer given a new network address is reached at
/// that address), of blocks left alone, and of the keys not applied; then throws the
/// task's failure (CheckOn), and the warning of a printer left in its setting mode.
void FinishSettings(PrinterSession& session, const tasks::ApplyReport& settings,
                    const tasks::RestoreReport* restore, const ReportForm& form,
                    const SettingsGuards& guards);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_SETTINGS_GUARDS_H
