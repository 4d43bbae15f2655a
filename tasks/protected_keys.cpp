/*
 * Decides whether a key path falls under a list of wildcard patterns, and reads such lists from
 * text. A pattern that matches a parent covers what lies below it; an empty list matches nothing.
 */
#include "tasks/protected_keys.h"

#include "tasks/key_pattern.h"

namespace palvex::tasks {

bool KeyMatches(const std::string& pattern, const std::string& key) {
  if (PatternMatches(pattern, key)) return true;
  // Tries the parents from the longest: "A/B/C" gives "A/B", then "A". Stopping at slash 0 keeps
  // `slash - 1` from wrapping.
  for (size_t slash = key.rfind('/'); slash != std::string::npos && slash > 0;
       slash = key.rfind('/', slash - 1)) {
    if (PatternMatches(pattern, key.substr(0, slash))) return true;
  }
  return false;
}

bool MatchesAny(const KeyPatterns& patterns, const std::string& key) {
  for (const std::string& pattern : patterns) {
    if (KeyMatches(pattern, key)) return true;
  }
  return false;
}

KeyPatterns DefaultProtectedKeys() { return {"Printer/*", "Interface/*"}; }

KeyPatterns ParseKeyPatterns(const std::string& text) {
  KeyPatterns patterns;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    // Including "\r" lets files with CRLF line ends give the same patterns. A "#" after leading
    // blanks also marks a comment.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos && line[first] != '#') {
      const size_t last = line.find_last_not_of(" \t\r");
      patterns.push_back(line.substr(first, last - first + 1));
    }
    begin = end + 1;
  }
  return patterns;
}

}  // namespace palvex::tasks
