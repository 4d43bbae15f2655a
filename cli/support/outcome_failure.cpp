#include "cli/support/outcome_failure.h"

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

}  // namespace palvex::cli
