// Profiles: the wanted settings of a printer as a JSON object, and what applying one to a
// printer's device document would do, key by key, before anything is written.
#ifndef PALVEX_TASKS_PROFILE_H
#define PALVEX_TASKS_PROFILE_H

#include <optional>
#include <string>
#include <vector>

#include "tasks/changes.h"
#include "tasks/protected_keys.h"

namespace palvex::tasks {

/// The wanted settings of a profile's text, in key order: a partial device document
/// ({"Setting":{"Density":"3"}}), a map of key path to value ({"Setting/Density":"3"}), the
/// two mixed, or a backup file (its settings). Nothing, with the reason in `*error`, when
/// the text is no JSON object, a value is not a string (every value the printer takes is
/// one), or a key path is bad (LeavesOf).
std::optional<Changes> ParseProfile(const std::string& text, std::string* error);

/// What became, or would become, of one key of a profile.
enum class KeyState {
  Unchanged,    ///< the printer held the value already; nothing written
  Changed,      ///< written, and read back with the value
  Failed,       ///< not applied: the write failed, or the value read back differs
  WouldChange,  ///< a dry run (or a plan): it would be written
  Protected,    ///< differs, but left alone: a protected key (see ApplyRequest::protect)
};

/// "unchanged", "changed", "failed", "would-change", "protected"
const char* KeyStateName(KeyState state);

struct KeyOutcome {
  std::string key;
  std::string before;  ///< the printer's value as JSON before; empty when it had none
  std::string wanted;  ///< the profile's value (a string)
  KeyState state = KeyState::WouldChange;
};

/// Each wanted key against the device document `deviceJson`: Unchanged when the printer
/// holds the value, Protected when it differs and a pattern of `protect` matches the key,
/// else WouldChange (also for a key the printer does not have yet). Nothing, with the
/// reason, when a key path passes through a value that is not an object on the printer,
/// or ends at an object there (a string would replace all its members).
std::optional<std::vector<KeyOutcome>> PlanProfile(const std::string& deviceJson,
                                                   const Changes& wanted,
                                                   const KeyPatterns& protect, std::string* error);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_PROFILE_H
