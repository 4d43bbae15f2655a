/*
 * Hands the matching to fnmatch, whose 0 for a match becomes true.
 */
#include "tasks/key_pattern.h"

#include <fnmatch.h>

namespace palvex::tasks {

bool PatternMatches(const std::string& pattern, const std::string& text) {
  return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

}  // namespace palvex::tasks
