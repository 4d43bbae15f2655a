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
    case tasks::FailedAt::Library: break;
  }
  return ExitCode::PrinterFailure;
}

Failure FailureOf(const tasks::Outcome& outcome, const std::string& port) {
  const ExitCode code = ExitCodeOf(outcome.at);
  if (outcome.at == tasks::FailedAt::LocalFile) {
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

std::string ModeOutWarning(const tasks::Outcome& outcome, const std::string& port) {
  const std::string fix = port.empty() ? "palvex mode out" : "palvex --port " + port + " mode out";
  return "warning: " + outcome.ModeOutLine() + "\n  leave it with: " + fix;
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
                       bool modeSwitch) {
  const bool term = signal == SIGTERM;
  std::string message = term ? "stopped by SIGTERM" : "stopped by Ctrl-C (SIGINT)";
  if (outcome.at == tasks::FailedAt::Interrupted) {
    message += ": " + outcome.call + " was not started (" + outcome.doing + ")";
  } else if (outcome.Ok()) {
    message += " after the operation had completed";
  } else {
    message = std::string(FailureOf(outcome, port).what()) + "\n" + message;
  }
  if (outcome.LeftInSettingMode()) {
    if (outcome.Ok() || outcome.at == tasks::FailedAt::Interrupted) {
      message += "\n" + ModeOutWarning(outcome, port);
    }
  } else if (modeSwitch) {
    message += "\n  the printer is out of its setting mode";
  }
  return Failure(term ? ExitCode::Terminated : ExitCode::Interrupted, message);
}

}  // namespace palvex::cli
