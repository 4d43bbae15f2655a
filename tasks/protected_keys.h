// Glob patterns on key paths: which keys `diff` leaves out, and which keys `apply` and
// `restore` leave alone unless told (the keys that identify a unit or place it on the
// network).
#ifndef PALVEX_TASKS_PROTECTED_KEYS_H
#define PALVEX_TASKS_PROTECTED_KEYS_H

#include <optional>
#include <string>
#include <vector>

namespace palvex::tasks {

using KeyPatterns = std::vector<std::string>;

/// True when `pattern` (a shell glob: `*`, `?`, `[...]`; `*` also matches "/") matches the
/// key path or one of its parents, so that "Interface" covers "Interface/IPAddress".
bool KeyMatches(const std::string& pattern, const std::string& key);

/// True when any of `patterns` matches the key path.
bool MatchesAny(const KeyPatterns& patterns, const std::string& key);

/// The keys protected by default: "Printer/*" (model, serial number, firmware) and
/// "Interface/*" (the network address and how it is set).
KeyPatterns DefaultProtectedKeys();

/// The patterns of a pattern file: one a line, blank lines and lines starting with "#"
/// skipped, white space around a pattern dropped.
KeyPatterns ParseKeyPatterns(const std::string& text);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_PROTECTED_KEYS_H
