/*
 * Turns a profile's text into a list of wanted strings, then compares that list with a device
 * document to plan what a write would do. ParseProfile flattens the settings into key paths, and
 * PlanProfile looks each one up with ValueAt. Both are all or nothing: one bad key or value
 * refuses the whole profile, and neither writes to a printer.
 */
#include "tasks/profile.h"

#include <picojson.h>

#include "tasks/json_text.h"
#include "tasks/settings_diff.h"

namespace palvex::tasks {
namespace {

enum class Found { Value, Missing, ThroughLeaf };

// The value at `key` in `root`; ThroughLeaf with the parent's path in `*on` when a member on
// the way is no object.
Found ValueAt(const picojson::value& root, const std::string& key, const picojson::value** at,
              std::string* on) {
  // `root` must be an object, as PlanProfile checks first; a leaf is then met only after a "/", so
  // `begin` is at least 1. For "Setting/Density" with a string at "Setting", `begin` is 8 and
  // `*on` becomes "Setting". `*at` is set only for Value and points into `root`.
  const picojson::value* value = &root;
  size_t begin = 0;
  while (true) {
    // Without a further "/", find gives npos and min turns it into the key's end.
    const size_t end = std::min(key.find('/', begin), key.size());
    if (!value->is<picojson::object>()) {
      *on = key.substr(0, begin - 1);
      return Found::ThroughLeaf;
    }
    const auto& members = value->get<picojson::object>();
    const auto member = members.find(key.substr(begin, end - begin));
    if (member == members.end()) return Found::Missing;
    value = &member->second;
    if (end == key.size()) break;
    begin = end + 1;
  }
  *at = value;
  return Found::Value;
}

}  // namespace

std::optional<Changes> ParseProfile(const std::string& text, std::string* error) {
  const auto settings = SettingsOfFile(text, error);
  if (!settings) return std::nullopt;
  const auto leaves = LeavesOf(*settings, error);
  if (!leaves) return std::nullopt;
  Changes changes;
  // Leaves hold JSON text, so each is parsed to get the bare string.
  for (const auto& [key, json] : *leaves) {
    picojson::value value;
    if (!picojson::parse(value, json).empty() || !value.is<std::string>()) {
      *error = key + ": the value " + json + " is not a string";
      return std::nullopt;
    }
    changes.emplace_back(key, value.get<std::string>());
  }
  return changes;
}

const char* KeyStateName(KeyState state) {
  switch (state) {
    case KeyState::Unchanged: return "unchanged";
    case KeyState::Changed: return "changed";
    case KeyState::Failed: return "failed";
    case KeyState::WouldChange: return "would-change";
    case KeyState::Protected: break;
  }
  return "protected";
}

std::optional<std::vector<KeyOutcome>> PlanProfile(const std::string& deviceJson,
                                                   const Changes& wanted,
                                                   const KeyPatterns& protect, std::string* error) {
  picojson::value root;
  if (!picojson::parse(root, deviceJson).empty() || !root.is<picojson::object>()) {
    *error = "the printer's device information is not a JSON object";
    return std::nullopt;
  }
  std::vector<KeyOutcome> plan;
  for (const auto& [key, value] : wanted) {
    // A key the printer lacks keeps these values: an empty `before` and WouldChange.
    KeyOutcome outcome{key, "", value, KeyState::WouldChange};
    const picojson::value* current = nullptr;
    std::string on;
    const Found found = ValueAt(root, key, &current, &on);
    if (found == Found::ThroughLeaf) {
      *error = key + ": refused, " + on + " is not an object on the printer";
      return std::nullopt;
    }
    if (found == Found::Value) {
      if (current->is<picojson::object>()) {
        *error = key + ": refused, it is an object on the printer, not a value";
        return std::nullopt;
      }
      // `before` is JSON text while `wanted` is the bare string, so equality is tested on the
      // parsed value. A printer's number 3 is not equal to a wanted "3" and stays WouldChange.
      outcome.before = ValidUtf8(current->serialize());
      if (current->is<std::string>() && current->get<std::string>() == value) {
        outcome.state = KeyState::Unchanged;
      }
    }
    // Protection applies only to keys that differ; a matching key with the wanted value stays
    // Unchanged.
    if (outcome.state != KeyState::Unchanged && MatchesAny(protect, key)) {
      outcome.state = KeyState::Protected;
    }
    plan.push_back(std::move(outcome));
  }
  return plan;
}

}  // namespace palvex::tasks
