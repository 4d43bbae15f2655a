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
/// The body's failure is the one reported; a failure to leave after a body that succeeded
/// is the outcome. Without the session's mode switch only `body` runs.
Outcome InSettingMode(Session& session, const std::function<Outcome()>& body);

/// ModeIn (`in`) or ModeOut alone.
Outcome SwitchMode(Session& session, bool in);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_SETTING_MODE_H
