/*
 * Turns a task's outcome into the Failure that ends the command: where it failed picks the exit
 * code, and the rest becomes the message. FailureOf words a plain failure, and StoppedFailure
 * builds on it when a signal came during a task that failed. After a success, a failed ModeOut is
 * thrown only by CheckModeLeft, since Check lets that outcome pass.
 */
#include "cli/support/outcome_failure.h"

#include <signal.h>

namespace palvex::cli {

ExitCode ExitCodeOf(tasks::FailedAt at) {
  switch (at) {
    case tasks::FailedAt::None: return ExitCode::Ok;
    case tasks::FailedAt::Address: return ExitCode::Usage;
    case tasks::FailedAt::PortOpen: return ExitCode::PortOpen;
    case tasks::FailedAt::LocalFile: return ExitCode::File;
    case tasks::FailedAt::Interrupted: return ExitCode::Interrupted;
    case tasks::FailedAt::Identity: return ExitCode::IdentityMismatch;
    case tasks::FailedAt::Refused: return ExitCode::Usage;
    case tasks::FailedAt::Library: break;
  }
  return ExitCode::PrinterFailure;
}

Failure FailureOf(const tasks::Outcome& outcome, const std::string& port) {
  const ExitCode code = ExitCodeOf(outcome.at);
  // These three are told without the result line, the call or the place it ran on; an empty detail
  // is replaced by what was being done.
  if (outcome.at == tasks::FailedAt::LocalFile || outcome.at == tasks::FailedAt::Identity ||
      outcome.at == tasks::FailedAt::Refused) {
    std::string message = "error: " + (outcome.detail.empty() ? outcome.doing : outcome.detail);
    if (outcome.LeftInSettingMode()) message += "\n" + ModeOutWarning(outcome, port);
    return Failure(code, message);
  }
  std::string message = outcome.Line() + "\n  while " + outcome.doing;
  if (!outcome.call.empty()) message += " (" + outcome.call + ")";
  if (outcome.at == tasks::FailedAt::Library && !port.empty()) message += " on " + port;
  if (!outcome.detail.empty()) message += ": " + outcome.detail;
  if (outcome.LeftInSettingMode()) message += "\n" + ModeOutWarning(outcome, port);
  return Failure(code, message);
}

namespace {

std::string LeaveFix(const std::string& port) {
  const std::string fix = port.empty() ? "palvex mode out" : "palvex --port " + port + " mode out";
  return "\n  leave it with: " + fix;
}

// The task's own call switched the mode and failed (refused, no answer): where the printer
// is now is not known.
bool SwitchFailed(const tasks::Outcome& outcome) {
  return outcome.at == tasks::FailedAt::Library &&
         (outcome.call == "ModeIn" || outcome.call == "ModeOut");
}

}  // namespace

std::string ModeOutWarning(const tasks::Outcome& outcome, const std::string& port) {
  return "warning: " + outcome.ModeOutLine() + LeaveFix(port);
}

void CheckModeLeft(const tasks::Outcome& outcome, const std::string& port) {
  if (outcome.LeftInSettingMode()) {
    throw Failure(ExitCode::LeftInSettingMode, ModeOutWarning(outcome, port));
  }
}

void Check(const tasks::Outcome& outcome, const std::string& port) {
  if (!outcome.Ok()) throw FailureOf(outcome, port);
}

Failure StoppedFailure(const tasks::Outcome& outcome, int signal, const std::string& port,
                       ModeAtEnd end) {
  const bool term = signal == SIGTERM;
  std::string message = term ? "stopped by SIGTERM" : "stopped by Ctrl-C (SIGINT)";
  if (outcome.at == tasks::FailedAt::Interrupted) {
    message += ": " + outcome.call + " was not started (" + outcome.doing + ")";
  } else if (outcome.Ok()) {
    message += " after the operation had completed";
  } else {
    // The failure comes first and the stop after it. FailureOf has already added any ModeOut
    // warning, so the branch below adds it only in the other two cases.
    message = std::string(FailureOf(outcome, port).what()) + "\n" + message;
  }
  // The order matters: a failed ModeOut outranks what the command meant to do, and a failed switch
  // outranks the mode it was meant to reach. A failed SetDeviceInfo under ModeAtEnd::Left, with no
  // ModeOut failure, falls to the last branch and reports the printer out of its setting mode.
  if (outcome.LeftInSettingMode()) {
    if (outcome.Ok() || outcome.at == tasks::FailedAt::Interrupted) {
      message += "\n" + ModeOutWarning(outcome, port);
    }
  } else if (end == ModeAtEnd::Untouched) {
    // nothing is known of the mode, nor was it switched
  } else if (SwitchFailed(outcome)) {
    message += "\n  the printer may be in its setting mode" + LeaveFix(port);
  } else if (end == ModeAtEnd::Entered) {
    // Only a success shows that the mode was entered; otherwise nothing is said of it.
    if (outcome.Ok()) message += "\n  the printer is in its setting mode" + LeaveFix(port);
  } else {
    message += "\n  the printer is out of its setting mode";
  }
  return Failure(term ? ExitCode::Terminated : ExitCode::Interrupted, message);
}

}  // namespace palvex::cli
