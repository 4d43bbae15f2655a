// A printer task's outcome as the tool reports it: the exit code for where it failed and
// the failure line with the result's name, what was being done and where.
#include "cli/support/outcome_failure.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace palvex::cli {
namespace {

using tasks::FailedAt;
using tasks::Outcome;

// Builds Outcome values by hand and compares the Failure made from them, exit code and message,
// without a printer or a port. An Outcome holds the result of the work and, in modeOut, that of
// leaving the setting mode. Check judges the work and CheckModeLeft the mode, while FailureOf puts
// a failed mode-out after the work's own failure. StoppedFailure adds the signal and says where
// the setting mode was left.
TEST(OutcomeFailure, ExitCodeFollowsWhereItFailed) {
  const std::pair<FailedAt, ExitCode> rows[] = {
      {FailedAt::Address, ExitCode::Usage},
      {FailedAt::PortOpen, ExitCode::PortOpen},
      {FailedAt::LocalFile, ExitCode::File},
      {FailedAt::Library, ExitCode::PrinterFailure},
      {FailedAt::Interrupted, ExitCode::Interrupted},
      {FailedAt::Identity, ExitCode::IdentityMismatch},
      {FailedAt::Refused, ExitCode::Usage},
  };
  for (const auto& [at, code] : rows) {
    SCOPED_TRACE(static_cast<int>(at));
    EXPECT_EQ(static_cast<int>(code), static_cast<int>(ExitCodeOf(at)));
    // The result code is the same in each row, so only the place of the failure can change the
    // exit code.
    const Failure failure = FailureOf(Outcome::Failed(PALVEX_ERROR_PORT_IO, at, "Load", "x"));
    EXPECT_EQ(static_cast<int>(code), static_cast<int>(failure.Code()));
  }
}

// The full form is "error CODE: words (NAME)", then "while DOING (CALL) on PORT: detail" on a
// second line. An empty port drops the "on" part, and so does a failed open, whose DOING already
// names the port. Failures of a local file, of the identity or of refused settings keep only
// "error: " and the detail, so the "sim" given to those rows must not appear.
TEST(OutcomeFailure, MessagesNameTheResultTheCallAndThePort) {
  struct Row {
    const char* what;
    Outcome outcome;
    const char* port;
    const char* message;
  };
  const Row rows[] = {
      {"a library call on a port",
       Outcome::OfCall(PALVEX_ERROR_WRITE_REFUSED, "SetDeviceInfo",
                       "writing the changes to the printer"),
       "tcp://192.0.2.10",
       "error -5003: the printer refused the write (PALVEX_ERROR_WRITE_REFUSED)\n"
       "  while writing the changes to the printer (SetDeviceInfo) on tcp://192.0.2.10"},
      {"a library call without a port",
       Outcome::OfCall(PALVEX_ERROR_INVALID_ARGUMENT, "GetCommand", "building the command"), "",
       "error -5000: invalid argument or a value of the wrong type "
       "(PALVEX_ERROR_INVALID_ARGUMENT)\n"
       "  while building the command (GetCommand)"},
      {"a port that does not open: its words, the port already named",
       Outcome::Failed(PALVEX_ERROR_PORT_UNAVAILABLE, FailedAt::PortOpen, "palvex_port_open",
                       "opening port tcp://192.0.2.10", "connection refused"),
       "tcp://192.0.2.10",
       "error -60: the printer cannot be reached or has gone (PALVEX_ERROR_PORT_UNAVAILABLE)\n"
       "  while opening port tcp://192.0.2.10 (palvex_port_open): connection refused"},
      {"a local file: its words alone",
       Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::LocalFile, "",
                       "writing the trace file t.txt", "cannot write the trace file t.txt"),
       "sim", "error: cannot write the trace file t.txt"},
      {"an identity mismatch: its words alone",
       Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::Identity, "",
                       "checking the printer's identity", "identity mismatch: S is \"2\""),
       "sim", "error: identity mismatch: S is \"2\""},
      {"refused settings: its words alone",
       Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::Refused, "",
                       "checking the wanted settings", "A/B: refused, A is not an object"),
       "sim", "error: A/B: refused, A is not an object"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The Failure is a temporary that lives until the comparison has returned, which is as long as
    // the pointer from what() is needed.
    EXPECT_STREQ(row.message, FailureOf(row.outcome, row.port).what());
  }
}

// Works on its own copy and changes only modeOut, so LeftOn(Outcome{}) is work that succeeded
// followed by a mode-out that the printer refused.
Outcome LeftOn(Outcome outcome) {
  outcome.modeOut = PALVEX_ERROR_MODE_REFUSED;
  return outcome;
}

// The text for the code that LeftOn sets, with the port that the tests below pass. It is a plain
// character pointer, so where it is joined to a literal one side is wrapped in std::string first.
constexpr const char* kLeftOnWarning =
    "warning: the printer may still be in its setting mode: error -6001: the printer refused "
    "the setting mode change (PALVEX_ERROR_MODE_REFUSED)\n"
    "  leave it with: palvex --port tcp://192.0.2.10 mode out";

// After a success the warning is the whole message, with its own exit code; after a failure
// it follows the failure, whose exit code stays.
TEST(OutcomeFailure, APrinterLeftInItsSettingModeIsAlwaysTold) {
  const std::string port = "tcp://192.0.2.10";
  // A try block rather than EXPECT_THROW, because both the code and the message of the exception
  // are compared.
  try {
    CheckModeLeft(LeftOn(Outcome{}), port);
    ADD_FAILURE() << "no warning";
  } catch (const Failure& warning) {
    EXPECT_EQ(5, static_cast<int>(warning.Code()));
    EXPECT_STREQ(kLeftOnWarning, warning.what());
  }
  EXPECT_NO_THROW(CheckModeLeft(Outcome{}, port));
  // Check stays quiet about the refused mode-out, so a caller that wants the printer's state
  // reported has to call CheckModeLeft as well.
  EXPECT_NO_THROW(Check(LeftOn(Outcome{}), port)) << "the work itself succeeded";

  const Failure failed =
      FailureOf(LeftOn(Outcome::OfCall(PALVEX_ERROR_WRITE_REFUSED, "SetDeviceInfo", "writing")),
                port);
  // The write's own exit code, not the 5 that the warning has when it stands alone.
  EXPECT_EQ(ExitCode::PrinterFailure, failed.Code());
  EXPECT_EQ(
      "error -5003: the printer refused the write (PALVEX_ERROR_WRITE_REFUSED)\n"
      "  while writing (SetDeviceInfo) on tcp://192.0.2.10\n" +
          std::string(kLeftOnWarning),
      failed.what());
  // The short form of a file failure gets the warning too: "x", what was being done, is dropped,
  // "y" is printed, and the warning follows on the next line.
  const Failure file = FailureOf(LeftOn(Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT,
                                                        FailedAt::LocalFile, "", "x", "y")),
                                 port);
  EXPECT_EQ("error: y\n" + std::string(kLeftOnWarning), file.what());
}

// A stop signal: exit 130 or 143, what happened to the task, and where the setting mode is.
TEST(OutcomeFailure, AStoppedTaskSaysWhatHappenedAndWhereTheSettingModeIs) {
  // A call that the stop kept from starting. Its message has no "error" line with a code, just the
  // call's name and what it was for.
  Outcome skipped = Outcome::Failed(PALVEX_ERROR_PORT_ABORTED, FailedAt::Interrupted,
                                    "SetDeviceInfo", "writing the changes to the printer");
  struct Row {
    const char* what;
    Outcome outcome;
    int signal;
    int code;
    std::string message;
    // Where the setting mode should be once the command is done. Rows that leave this out expect
    // the printer to be out of it; Entered is for mode in, and Untouched for work without the
    // switch, whose message says nothing of the mode.
    ModeAtEnd end = ModeAtEnd::Left;
  };
  const std::string out = "\n  the printer is out of its setting mode";
  const std::string fix = "\n  leave it with: palvex --port tcp://192.0.2.10 mode out";
  // Timeouts of the mode calls themselves. They do not tell whether the printer switched, so the
  // messages below say "may be in its setting mode" even where the end is Left.
  const Outcome modeOutFailed =
      Outcome::OfCall(PALVEX_ERROR_TIMEOUT, "ModeOut", "leaving the setting mode");
  const Outcome modeInFailed =
      Outcome::OfCall(PALVEX_ERROR_TIMEOUT, "ModeIn", "entering the setting mode");
  // The code is 128 plus the signal number: SIGINT is 2 and gives 130, SIGTERM is 15 and gives
  // 143. The message runs in a fixed order: the failure of a call that did run, the stop, then the
  // setting mode. A refused mode-out puts the warning in place of the line that says the printer
  // is out. A failed SetDeviceInfo keeps that line, because its modeOut succeeded.
  const Row rows[] = {
      {"a call not started", skipped, SIGINT, 130,
       "stopped by Ctrl-C (SIGINT): SetDeviceInfo was not started (writing the changes to the "
       "printer)" +
           out},
      {"by SIGTERM", skipped, SIGTERM, 143,
       "stopped by SIGTERM: SetDeviceInfo was not started (writing the changes to the printer)" +
           out},
      {"the task completed", Outcome{}, SIGINT, 130,
       "stopped by Ctrl-C (SIGINT) after the operation had completed" + out},
      {"completed, the mode-out refused", LeftOn(Outcome{}), SIGTERM, 143,
       "stopped by SIGTERM after the operation had completed\n" + std::string(kLeftOnWarning)},
      {"a call not started, the mode-out refused", LeftOn(skipped), SIGINT, 130,
       "stopped by Ctrl-C (SIGINT): SetDeviceInfo was not started (writing the changes to the "
       "printer)\n" +
           std::string(kLeftOnWarning)},
      {"the running call failed",
       Outcome::OfCall(PALVEX_ERROR_WRITE_REFUSED, "SetDeviceInfo", "writing"), SIGINT, 130,
       "error -5003: the printer refused the write (PALVEX_ERROR_WRITE_REFUSED)\n"
       "  while writing (SetDeviceInfo) on tcp://192.0.2.10\n"
       "stopped by Ctrl-C (SIGINT)" +
           out},
      // Where the printer is not known to be out of its setting mode, that is never said.
      {"mode in completed", Outcome{}, SIGINT, 130,
       "stopped by Ctrl-C (SIGINT) after the operation had completed\n"
       "  the printer is in its setting mode" +
           fix,
       ModeAtEnd::Entered},
      {"mode in failed", modeInFailed, SIGTERM, 143,
       std::string(FailureOf(modeInFailed, "tcp://192.0.2.10").what()) +
           "\nstopped by SIGTERM\n  the printer may be in its setting mode" + fix,
       ModeAtEnd::Entered},
      {"mode out failed", modeOutFailed, SIGINT, 130,
       std::string(FailureOf(modeOutFailed, "tcp://192.0.2.10").what()) +
           "\nstopped by Ctrl-C (SIGINT)\n  the printer may be in its setting mode" + fix},
      {"entering the mode for a write failed", modeInFailed, SIGINT, 130,
       std::string(FailureOf(modeInFailed, "tcp://192.0.2.10").what()) +
           "\nstopped by Ctrl-C (SIGINT)\n  the printer may be in its setting mode" + fix},
      {"without the mode switch", Outcome{}, SIGTERM, 143,
       "stopped by SIGTERM after the operation had completed", ModeAtEnd::Untouched},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Failure failure = StoppedFailure(row.outcome, row.signal, "tcp://192.0.2.10", row.end);
    EXPECT_EQ(row.code, static_cast<int>(failure.Code()));
    EXPECT_EQ(row.message, failure.what());
  }
}

// Success must return quietly, and a failed outcome must arrive as a Failure, the type that
// carries the exit code.
TEST(OutcomeFailure, CheckThrowsOnlyAFailure) {
  EXPECT_NO_THROW(Check(Outcome{}, "sim"));
  EXPECT_THROW(Check(Outcome::OfCall(PALVEX_ERROR_TIMEOUT, "Load", "loading"), "sim"), Failure);
}

}  // namespace
}  // namespace palvex::cli
