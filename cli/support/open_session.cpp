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

tasks::Outcome CheckOn(tasks::Session& session, const tasks::Outcome& outcome) {
  const tasks::Outcome trace = session.CheckTrace();
  if (!outcome.Ok() && !trace.Ok()) {
    // Both told: the task's failure, and that its trace is not whole.
    const Failure failed = FailureOf(outcome, session.Address());
    throw Failure(failed.Code(), std::string(failed.what()) + "\n" + FailureOf(trace).what());
  }
  Check(outcome, session.Address());
  Check(trace);
  return outcome;
}

void CheckModeLeftOn(const tasks::Session& session, const tasks::Outcome& outcome) {
  CheckModeLeft(outcome, session.Address());
}

}  // namespace palvex::cli
