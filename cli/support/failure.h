// How the tool ends: its exit codes, and the failure that carries one to main.
#ifndef PALVEX_CLI_SUPPORT_FAILURE_H
#define PALVEX_CLI_SUPPORT_FAILURE_H

#include <stdexcept>
#include <string>

namespace palvex::cli {

/// The tool's exit codes (also listed in `palvex --help`).
enum class ExitCode : int {
  Ok = 0,
  PrinterFailure = 1,  ///< the library reported a failure (printer refused, time-out, ...)
  /// diff: the settings differ (diff's own codes: 0 the same, 1 they differ, 2 it failed)
  Differ = 1,
  Usage = 2,     ///< the command line is wrong
  PortOpen = 3,  ///< the port could not be opened
  File = 4,      ///< a local file could not be read or written
  /// the operation succeeded, but the printer may still be in its setting mode
  LeftInSettingMode = 5,
  // palvex status: the printer answered with a named fault.
  PaperNearEnd = 6,  ///< the roll's near-end sensor reports the paper nearly used up
  PaperOut = 7,      ///< the end sensor reports no paper
  /// the printer's identity is not the one expected: it was not changed
  IdentityMismatch = 8,
  /// stopped by Ctrl-C (SIGINT), after leaving the setting mode where the command does so
  Interrupted = 130,
  Terminated = 143,  ///< stopped by SIGTERM, likewise
};

/// A failure that ends the command: the words to print on stderr (none when empty) and the
/// exit code.
class Failure : public std::runtime_error {
 public:
  Failure(ExitCode exitCode, const std::string& message)
      : std::runtime_error(message), code(exitCode) {}
  ExitCode Code() const { return code; }

 private:
  ExitCode code;
};

/// A usage failure: "error: <words>".
inline Failure UsageFailure(const std::string& words) {
  return Failure(ExitCode::Usage, "error: " + words);
}

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_FAILURE_H
