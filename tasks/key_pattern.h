// Shell wildcard patterns over settings keys, in a file per system: the system's fnmatch
// on POSIX, the same rules written out on Windows, which has none.
#ifndef PALVEX_TASKS_KEY_PATTERN_H
#define PALVEX_TASKS_KEY_PATTERN_H

#include <string>

namespace palvex::tasks {

/// Whether `text` matches `pattern` as fnmatch with no flags matches: `*` any characters
/// ('/' included), `?` any one, `[...]` one of a set (`!` or `^` first: not of it, `a-z`
/// ranges), `\` takes the next character as it is.
bool PatternMatches(const std::string& pattern, const std::string& text);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_KEY_PATTERN_H
