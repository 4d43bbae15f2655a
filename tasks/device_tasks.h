// The device information: read whole, single values by key path, and changes written back.
#ifndef PALVEX_TASKS_DEVICE_TASKS_H
#define PALVEX_TASKS_DEVICE_TASKS_H

#include <string>
#include <vector>

#include "tasks/changes.h"
#include "tasks/outcome.h"
#include "tasks/session.h"

namespace palvex::tasks {

/// Load (the length-prefixed answer form when `extended`), then the device document as
/// compact JSON text into `*json`. Load leaves the setting mode itself without saying
/// whether the printer did; each task here that loads then asks once more (ConfirmModeLeft
/// of tasks/setting_mode.h), so a printer left in its setting mode shows in
/// Outcome::modeOut. Against a printer that ignores it that adds the ModeOut's wait (15 s).
Outcome ReadDeviceInfo(Session& session, std::string* json, bool extended = false);

/// A value read at a key path.
struct Value {
  std::string key;
  bool isString = true;  ///< a string; otherwise `text` is the JSON found there
  std::string text;      ///< the string itself, or compact JSON (object, array, number, ...)

  /// The value as JSON: a string literal, or the JSON found there.
  std::string Json() const;
};

/// Load, then the value at each key path, in order; nothing in `*values` unless every one
/// was read.
Outcome GetValues(Session& session, const std::vector<std::string>& keys,
                  std::vector<Value>* values);

/// Puts each change into an emptied change document (loading first when nothing is
/// loaded) and writes it to the printer (inside the setting mode); success only when the
/// printer accepted. A change that cannot be put leaves nothing behind in the change
/// document, and no change of an earlier write that failed rides along.
Outcome WriteChanges(Session& session, const Changes& changes);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_DEVICE_TASKS_H
