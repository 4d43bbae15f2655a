// Ctrl-C (SIGINT) and SIGTERM during a command on one printer: the first lets the running
// library call end and the printer leave its setting mode, a second ends the tool at once.
#ifndef PALVEX_CLI_SUPPORT_STOP_SIGNALS_H
#define PALVEX_CLI_SUPPORT_STOP_SIGNALS_H

#include <mutex>
#include <string>
#include <thread>

#include "cli/support/end_signals.h"
#include "tasks/session.h"

namespace palvex::cli {

/// Blocks SIGINT and SIGTERM (on Windows: takes the console's Ctrl-C, see EndSignals) from
/// construction on, before the session starts any thread
/// (threads inherit the mask), and takes them on a thread of its own. While a session is
/// watched, the first one asks it to stop (Session::RequestStop) and says so on stderr (and
/// that the printer then leaves its setting mode, where the command does so); a
/// second one ends the tool at once (std::_Exit, 128 + the signal) with the words that the
/// printer may still be in its setting mode and how to leave it. With no session watched
/// the tool ends at once, the printer untouched. The signals stay blocked afterwards, so
/// that one that comes too late does not replace the command's exit code.
class StopSignals {
 public:
  StopSignals();
  /// Ends the watching thread.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  /// From now on a signal stops `session` (on `port`, named in the words); null: none.
  /// `leaves`: the command ends by leaving the setting mode (not `mode in`, nor a command
  /// under --no-mode-switch).
  void Watch(tasks::Session* session, const std::string& port, bool leaves);
  /// The first signal that came while a session was watched (SIGINT, SIGTERM), else 0.
  int Signal() const;

 private:
  void Take();

  mutable std::mutex mutex;
  tasks::Session* session = nullptr;
  std::string port;
  bool leaves = false;
  int first = 0;
  bool ending = false;
  EndSignals signals{SIGINT, SIGTERM};
  std::thread watcher;  // last: starts once the members above exist
};

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_STOP_SIGNALS_H
