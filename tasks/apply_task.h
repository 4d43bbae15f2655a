// Applying wanted settings to a printer: load, compare, write only what differs in one
// change document inside the setting mode, load again and verify each value.
#ifndef PALVEX_TASKS_APPLY_TASK_H
#define PALVEX_TASKS_APPLY_TASK_H

#include <string>
#include <vector>

#include "tasks/changes.h"
#include "tasks/identity.h"
#include "tasks/outcome.h"
#include "tasks/profile.h"
#include "tasks/protected_keys.h"
#include "tasks/session.h"

namespace palvex::tasks {

struct ApplyRequest {
  Changes wanted;  ///< key paths and their string values (ParseProfile)
  /// Keys left alone though they differ (KeyState::Protected); empty: every key may change.
  KeyPatterns protect = DefaultProtectedKeys();
  bool check = false;  ///< a dry run: nothing is written, keys that differ are WouldChange
  std::string identityKey = kDefaultIdentityKey;
  std::string expectedIdentity;  ///< empty: not checked
};

struct ApplyReport {
  std::vector<KeyOutcome> keys;  ///< one per wanted key, in key order
  bool changed = false;          ///< at least one key was written and read back changed
  bool wrote = false;            ///< a change document was sent to the printer
  std::string identity;          ///< the printer's identity; empty when it has none
  /// Success, or the first failure: loading, the identity (nothing written), refused
  /// settings (nothing written), the write, or the read that verifies it. After a failed
  /// write or verification each key that was not read back with its value is Failed.
  Outcome outcome;
};

/// Applies the request. A key that is Unchanged or Protected is not written; when nothing
/// differs nothing is written at all, so a second run of the same settings writes nothing.
/// After a write (accepted or not) the device information is loaded again and each
/// written key is Changed only when it reads back with its value, else Failed. The setting
/// mode is left on every way out (each step enters and leaves it); a failed mode-out is in
/// outcome.modeOut.
ApplyReport Apply(Session& session, const ApplyRequest& request);

/// The key paths of `report` whose state is `state`, joined with ", "; empty when none.
std::string KeysIn(const ApplyReport& report, KeyState state);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_APPLY_TASK_H
