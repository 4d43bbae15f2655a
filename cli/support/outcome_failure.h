// A printer task's outcome as the tool reports it: the failure line with the result code,
// its words and its name, what was being done, and the exit code for where it failed.
#ifndef PALVEX_CLI_SUPPORT_OUTCOME_FAILURE_H
#define PALVEX_CLI_SUPPORT_OUTCOME_FAILURE_H

#include <string>

#include "cli/support/failure.h"
#include "tasks/outcome.h"

namespace palvex::cli {

/// The exit code for a failure at `at`: the address 2 (usage), opening the port 3, a
/// local file 4, a library call 1, an identity mismatch 6, refused settings 2.
ExitCode ExitCodeOf(tasks::FailedAt at);

/// The failure of a task that did not succeed, its message
///   error -5003: the printer refused the write (PALVEX_ERROR_WRITE_REFUSED)
///     while writing the changes to the printer (SetDeviceInfo) on tcp://192.0.2.10
/// with " on <port>" for a library call when `port` is given, and the outcome's detail
/// after a colon. A local file's failure, an identity mismatch and refused settings are
/// "error: <detail>". When the printer may still be in its setting mode, ModeOutWarning
/// follows on the next line (the exit code stays the failure's).
Failure FailureOf(const tasks::Outcome& outcome, const std::string& port = "");

/// Throws FailureOf(outcome, port) unless the outcome is success.
void Check(const tasks::Outcome& outcome, const std::string& port = "");

/// The warning of an outcome whose ModeOut failed, with the fix:
///   warning: the printer may still be in its setting mode: error -6001: ... (PALVEX_...)
///     leave it with: palvex --port tcp://192.0.2.10 mode out
/// A failure's message (FailureOf) ends with it too.
std::string ModeOutWarning(const tasks::Outcome& outcome, const std::string& port = "");

/// Throws the warning as a Failure with ExitCode::LeftInSettingMode when the outcome's
/// ModeOut failed; a command calls it once its output is out, so that what the printer did
/// (a write it accepted, a block read whole) is not lost.
void CheckModeLeft(const tasks::Outcome& outcome, const std::string& port = "");

/// Where a command means to leave the printer's setting mode, for what a stop says of it.
enum class ModeAtEnd {
  Left,       ///< out of it: the command leaves the mode it entered, or is `mode out`
  Entered,    ///< in it: the command is `mode in`
  Untouched,  ///< the command does not switch the mode (--no-mode-switch)
};

/// The end of a task that a stop signal (SIGINT or SIGTERM) came during: exit 130 or 143,
/// and what happened: the call the stop kept from starting, the task's own failure, or that
/// it had completed; then, only where it is known, the printer's setting mode, e.g.
///   stopped by Ctrl-C (SIGINT): SetDeviceInfo was not started (writing the changes ...)
///     the printer is out of its setting mode
/// A failed ModeOut (ModeOutWarning), a failed switch (ModeIn or ModeOut the task's failing
/// call) and a completed `mode in` say that the printer is or may be in its setting mode,
/// with the fix; with ModeAtEnd::Untouched nothing is said of the mode.
Failure StoppedFailure(const tasks::Outcome& outcome, int signal, const std::string& port,
                       ModeAtEnd end = ModeAtEnd::Left);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_OUTCOME_FAILURE_H
