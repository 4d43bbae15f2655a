// The printer's setting mode: switched alone, or around a body of work so that the printer
// is left outside it on every way out.
#ifndef PALVEX_TASKS_SETTING_MODE_H
#define PALVEX_TASKS_SETTING_MODE_H

#include <functional>

#include "tasks/outcome.h"
#include "tasks/session.h"

namespace palvex::tasks {

/// Runs `body` inside the setting mode: enters it first (a refusal is the outcome and
/// `body` does not run), leaves it afterwards whatever `body` came to, also when it throws.
/// The outcome is the body's, success or failure; a failure to leave is carried beside it in
/// Outcome::modeOut, so that work the printer did (a write it accepted, a block read whole)
/// is never reported as failed. Without the session's mode switch only `body` runs.
Outcome InSettingMode(Session& session, const std::function<Outcome()>& body);

/// After Load, which enters and leaves the setting mode itself but does not report whether
/// the printer left it: asks the printer once more to leave (a printer outside its setting
/// mode accepts that) and records a failure in `outcome->modeOut`. Without the session's
/// mode switch nothing is sent.
void ConfirmModeLeft(Session& session, Outcome* outcome);

/// ModeIn (`in`) or ModeOut alone.
Outcome SwitchMode(Session& session, bool in);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_SETTING_MODE_H
