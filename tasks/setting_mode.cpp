/*
 * Brackets work on the printer between ModeIn and ModeOut, both sent through Session::Call, which
 * lets ModeOut start even after a stop was requested. InSettingMode wraps a body in the pair,
 * ConfirmModeLeft sends one more ModeOut, and SwitchMode sends a single call as a timed task.
 */
#include "tasks/setting_mode.h"

namespace palvex::tasks {
namespace {

Outcome Enter(Session& session) {
  return Outcome::OfCall(session.Call("ModeIn", [](IPalvex* engine) { return ModeIn(engine); }),
                         "ModeIn", "entering the setting mode");
}

Outcome Leave(Session& session) {
  return Outcome::OfCall(session.Call("ModeOut", [](IPalvex* engine) { return ModeOut(engine); }),
                         "ModeOut", "leaving the setting mode");
}

}  // namespace

Outcome InSettingMode(Session& session, const std::function<Outcome()>& body) {
  if (!session.ModeSwitch()) return body();
  Outcome entered = Enter(session);
  if (!entered.Ok()) return entered;
  Outcome outcome;
  try {
    outcome = body();
  } catch (...) {
    Leave(session);  // the printer is still asked to leave; the body's exception goes on
    throw;
  }
  // Only modeOut is replaced, so a refused ModeOut does not hide what the body came to.
  outcome.modeOut = Leave(session).result;
  return outcome;
}

void ConfirmModeLeft(Session& session, Outcome* outcome) {
  if (session.ModeSwitch()) outcome->modeOut = Leave(session).result;
}

Outcome SwitchMode(Session& session, bool in) {
  return RunTask(session, [&] { return in ? Enter(session) : Leave(session); });
}

}  // namespace palvex::tasks
