// Settings documents compared key path by key path: a document's leaves (every value that
// is no object, under its "/"-separated key path) and the differences between two of them.
#ifndef PALVEX_TASKS_SETTINGS_DIFF_H
#define PALVEX_TASKS_SETTINGS_DIFF_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tasks/protected_keys.h"

namespace palvex::tasks {

/// Each key path to the compact JSON of the value there. Members are joined with "/"; a
/// member name may itself hold "/" (a profile's "Setting/Density"), so that a partial
/// document and a map of key paths give the same leaves. An empty object is a leaf "{}".
using Leaves = std::map<std::string, std::string>;

/// The leaves of a JSON object's text; nothing, with the reason in `*error`, when the text
/// is no JSON object, a key path is empty or has an empty member ("A//B"), a key path is
/// given twice, or one passes through a leaf ({"A":"x","A/B":"y"}).
std::optional<Leaves> LeavesOf(const std::string& json, std::string* error);

/// The settings that a saved file holds: a backup's device document, else the file's own
/// JSON object (the output of `info`, a profile). Nothing, with the reason, when the text
/// is no JSON object or a backup without its settings.
std::optional<std::string> SettingsOfFile(const std::string& text, std::string* error);

enum class DifferenceKind {
  Added,    ///< only in the second document
  Removed,  ///< only in the first
  Changed,  ///< in both, with different values
};

struct Difference {
  std::string key;
  DifferenceKind kind = DifferenceKind::Changed;
  std::string a;  ///< the first document's value as JSON; empty when Added
  std::string b;  ///< the second's; empty when Removed
};

/// "added", "removed", "changed"
const char* KindName(DifferenceKind kind);

/// The key paths whose values differ between `a` and `b`, in key order, leaving out those
/// that a pattern of `ignore` matches (KeyMatches).
std::vector<Difference> Diff(const Leaves& a, const Leaves& b, const KeyPatterns& ignore = {});

/// One line for a difference, e.g. `changed Setting/Density: "2" -> "5"`,
/// `added Setting/Cut: "On"`, `removed Setting/Buzzer: "Off"`.
std::string DifferenceLine(const Difference& difference);

/// The differences as one JSON object: {"same":BOOL,"differences":[{"key":..,"change":
/// "added"|"removed"|"changed","a":VALUE,"b":VALUE}]} ("a" absent when added, "b" when
/// removed); with `blocks` (two backups' BlockDigests compared) also "blocks":[...] of the
/// same form, each key a block's "NAME1/NAME2" and each value its SHA-256 digest.
std::string DifferencesJson(const std::vector<Difference>& differences,
                            const std::vector<Difference>* blocks = nullptr);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_SETTINGS_DIFF_H
