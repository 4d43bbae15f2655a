// Changes to the device information as front ends take them: KEY=VALUE texts.
#ifndef PALVEX_TASKS_CHANGES_H
#define PALVEX_TASKS_CHANGES_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace palvex::tasks {

/// A key path and the string value to put there.
using Change = std::pair<std::string, std::string>;
using Changes = std::vector<Change>;

/// Splits each "KEY=VALUE" at its first "=" (the value may hold more and may be empty; the
/// key may not). Nothing on the first bad text, with the reason in `*error`.
std::optional<Changes> ParseChanges(const std::vector<std::string>& assignments,
                                    std::string* error);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_CHANGES_H
