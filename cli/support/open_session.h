// The printer that --port names, as a printer-tasks session for one command: opened with
// the global options, its waits shown on a terminal, its failures told with the port.
#ifndef PALVEX_CLI_SUPPORT_OPEN_SESSION_H
#define PALVEX_CLI_SUPPORT_OPEN_SESSION_H

#include <memory>

#include "cli/options.h"
#include "tasks/outcome.h"
#include "tasks/session.h"

namespace palvex::cli {

/// Opens the session; throws the Failure of an address of no known form (usage), a port
/// that does not open, or a trace file that cannot be written.
std::unique_ptr<tasks::Session> OpenSession(const GlobalOptions& global);

/// Throws the Failure of `outcome`, "... on <port>", unless it is success, and that of a
/// trace that could not be written whole (exit code 4 after a success); returns `outcome`,
/// for CheckModeLeftOn once the command's output is out.
tasks::Outcome CheckOn(tasks::Session& session, const tasks::Outcome& outcome);

/// Throws the warning (exit 5) when the outcome's ModeOut failed: the printer may still be
/// in its setting mode.
void CheckModeLeftOn(const tasks::Session& session, const tasks::Outcome& outcome);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_OPEN_SESSION_H
