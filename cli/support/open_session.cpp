#include "cli/support/open_session.h"

#include "cli/support/outcome_failure.h"
#include "cli/support/waiting.h"

namespace palvex::cli {

std::unique_ptr<tasks::Session> OpenSession(const GlobalOptions& global) {
  tasks::Outcome failure;
  auto session = tasks::Session::Open({global.port, global.trace, !global.noModeSwitch}, &failure);
  if (!session) throw FailureOf(failure);
  session->SetCallRunner(RunWaiting);
  return session;
}

tasks::Outcome CheckOn(const tasks::Session& session, const tasks::Outcome& outcome) {
  Check(outcome, session.Address());
  return outcome;
}

void CheckModeLeftOn(const tasks::Session& session, const tasks::Outcome& outcome) {
  CheckModeLeft(outcome, session.Address());
}

}  // namespace palvex::cli
