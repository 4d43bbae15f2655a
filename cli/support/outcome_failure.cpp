#include "cli/support/outcome_failure.h"

namespace palvex::cli {

ExitCode ExitCodeOf(tasks::FailedAt at) {
  switch (at) {
    case tasks::FailedAt::None: return ExitCode::Ok;
    case tasks::FailedAt::Address: return ExitCode::Usage;
    case tasks::FailedAt::PortOpen: return ExitCode::PortOpen;
    case tasks::FailedAt::LocalFile: return ExitCode::File;
    case tasks::FailedAt::Library: break;
  }
  return ExitCode::PrinterFailure;
}

Failure FailureOf(const tasks::Outcome& outcome, const std::string& port) {
  const ExitCode code = ExitCodeOf(outcome.at);
  if (outcome.at == tasks::FailedAt::LocalFile) {
    return Failure(code, "error: " + (outcome.detail.empty() ? outcome.doing : outcome.detail));
  }
  std::string message = outcome.Line() + "\n  while " + outcome.doing;
  if (!outcome.call.empty()) message += " (" + outcome.call + ")";
  if (outcome.at == tasks::FailedAt::Library && !port.empty()) message += " on " + port;
  if (!outcome.detail.empty()) message += ": " + outcome.detail;
  return Failure(code, message);
}

void Check(const tasks::Outcome& outcome, const std::string& port) {
  if (!outcome.Ok()) throw FailureOf(outcome, port);
}

}  // namespace palvex::cli
