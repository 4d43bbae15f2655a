/*
 * Splits command texts into key and value pairs, giving up on the first malformed one.
 */
#include "tasks/changes.h"

namespace palvex::tasks {

std::optional<Changes> ParseChanges(const std::vector<std::string>& assignments,
                                    std::string* error) {
  Changes changes;
  for (const std::string& assignment : assignments) {
    const size_t equals = assignment.find('=');
    // "=5" has its "=" at position 0 and is refused like a text without one.
    if (equals == std::string::npos || equals == 0) {
      *error = "expected KEY=VALUE, got \"" + assignment + "\"";
      return std::nullopt;
    }
    // "a=b=c" becomes "a" and "b=c"; "a=" gives an empty value.
    changes.emplace_back(assignment.substr(0, equals), assignment.substr(equals + 1));
  }
  return changes;
}

}  // namespace palvex::tasks
