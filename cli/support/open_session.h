// The printer that --port names, as a printer-tasks session for one command: opened with
// the global options, its waits shown on a terminal, its failures told with the port, and
// stopped by Ctrl-C or SIGTERM only between library calls (StopSignals).
#ifndef PALVEX_CLI_SUPPORT_OPEN_SESSION_H
#define PALVEX_CLI_SUPPORT_OPEN_SESSION_H

#include <memory>

#include "cli/options.h"
#include "cli/support/outcome_failure.h"
#include "cli/support/stop_signals.h"
#include "tasks/outcome.h"
#include "tasks/session.h"

namespace palvex::cli {

/// A command's session and the signals that stop it; a task takes it as its session.
class PrinterSession {
 public:
  /// `end`: where the command means to leave the setting mode, for the words of a stop.
  PrinterSession(const GlobalOptions& global, ModeAtEnd end);
  /// Stops watching the signals before the session ends.
  ~PrinterSession();
  PrinterSession(const PrinterSession&) = delete;
  PrinterSession& operator=(const PrinterSession&) = delete;

  operator tasks::Session&() { return *session; }  // NOLINT: a task takes it as a session
  tasks::Session& Session() const { return *session; }
  /// The first stop signal that came (SIGINT, SIGTERM), else 0.
  int StopSignal() const { return signals.Signal(); }
  ModeAtEnd End() const { return end; }

 private:
  ModeAtEnd end;
  StopSignals signals;  // first: blocked before the session starts any thread
  std::unique_ptr<tasks::Session> session;
};

/// Opens the session; throws the Failure of an address of no known form (usage), a port
/// that does not open, or a trace file that cannot be written. `end` as for PrinterSession;
/// by default the mode is left, or untouched under --no-mode-switch.
std::unique_ptr<PrinterSession> OpenSession(const GlobalOptions& global);
std::unique_ptr<PrinterSession> OpenSession(const GlobalOptions& global, ModeAtEnd end);

/// Throws the Failure of `outcome`, "... on <port>", unless it is success, and that of a
/// trace that could not be written whole (exit code 4 after a success); returns `outcome`,
/// for CheckModeLeftOn once the command's output is out. After a stop signal a failure is
/// told as StoppedFailure (exit 130 or 143).
tasks::Outcome CheckOn(PrinterSession& session, const tasks::Outcome& outcome);

/// Throws the warning (exit 5) when the outcome's ModeOut failed: the printer may still be
/// in its setting mode; after a stop signal, StoppedFailure of the task that completed.
void CheckModeLeftOn(const PrinterSession& session, const tasks::Outcome& outcome);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_OPEN_SESSION_H
