/*
 * Ties a printer session to the signals that may stop a command and reports how its task ended. A
 * command opens the session, runs its task and passes the outcome to CheckOn, then, once its
 * output is out, to CheckModeLeftOn. A stop during a task that succeeded passes through CheckOn
 * and is thrown only by the second call.
 */
#include "cli/support/open_session.h"

#include "cli/support/outcome_failure.h"
#include "cli/support/waiting.h"

namespace palvex::cli {

PrinterSession::PrinterSession(const GlobalOptions& global, ModeAtEnd modeAtEnd) : end(modeAtEnd) {
  tasks::Outcome failure;
  session = tasks::Session::Open({global.port, global.trace, !global.noModeSwitch}, &failure);
  if (!session) throw FailureOf(failure);
  session->SetCallRunner(RunWaiting);
  signals.Watch(session.get(), global.port, end == ModeAtEnd::Left);
}

PrinterSession::~PrinterSession() {
  // The members are destroyed after this body, the session first, so the watcher must let go of
  // the pointer now.
  signals.Watch(nullptr, session ? session->Address() : "", false);
}

std::unique_ptr<PrinterSession> OpenSession(const GlobalOptions& global) {
  return OpenSession(global, global.noModeSwitch ? ModeAtEnd::Untouched : ModeAtEnd::Left);
}

std::unique_ptr<PrinterSession> OpenSession(const GlobalOptions& global, ModeAtEnd end) {
  return std::make_unique<PrinterSession>(global, end);
}

tasks::Outcome CheckOn(PrinterSession& printer, const tasks::Outcome& outcome) {
  tasks::Session& session = printer;
  // Asked before anything is thrown, so that a trace failure can be joined to the message of the
  // task or the stop, whose exit code is kept.
  const tasks::Outcome trace = session.CheckTrace();
  if (printer.StopSignal() != 0 && !outcome.Ok()) {
    const Failure stopped =
        StoppedFailure(outcome, printer.StopSignal(), session.Address(), printer.End());
    if (trace.Ok()) throw stopped;
    throw Failure(stopped.Code(), std::string(stopped.what()) + "\n" + FailureOf(trace).what());
  }
  if (!outcome.Ok() && !trace.Ok()) {
    // Both told: the task's failure, and that its trace is not whole.
    const Failure failed = FailureOf(outcome, session.Address());
    throw Failure(failed.Code(), std::string(failed.what()) + "\n" + FailureOf(trace).what());
  }
  Check(outcome, session.Address());
  Check(trace);
  return outcome;
}

void CheckModeLeftOn(const PrinterSession& printer, const tasks::Outcome& outcome) {
  const tasks::Session& session = printer.Session();
  if (printer.StopSignal() != 0) {
    throw StoppedFailure(outcome, printer.StopSignal(), session.Address(), printer.End());
  }
  CheckModeLeft(outcome, session.Address());
}

}  // namespace palvex::cli
