/*
 * Matches a whole text against a shell-style pattern with stars, question marks, bracket sets and
 * backslash escapes. MatchFrom walks both strings together, asks SetEnd whether a '[' opens a set
 * and InSet whether the character belongs to it, and calls itself for the places where a star
 * could end.
 */
#include "tasks/key_pattern.h"

#include <cstddef>

namespace palvex::tasks {
namespace {

// Where the set that opens at `open` (its '[') closes, or npos: then '[' is a plain one.
size_t SetEnd(const std::string& pattern, size_t open) {
  size_t i = open + 1;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) ++i;
  if (i < pattern.size() && pattern[i] == ']') ++i;  // a ']' first is one of the set
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == ']') return i;
  }
  return std::string::npos;
}

bool InSet(const std::string& pattern, size_t open, size_t close, char c) {
  size_t i = open + 1;
  const bool negated = pattern[i] == '!' || pattern[i] == '^';
  if (negated) ++i;
  bool found = false;
  for (bool first = true; i < close; ++i, first = false) {
    if (pattern[i] == ']' && !first) break;
    // A '-' makes a range only with an end point before the closing bracket: [a-c] takes b, but in
    // [a-] the '-' stands for itself.
    if (i + 2 < close && pattern[i + 1] == '-') {
      found = found || (pattern[i] <= c && c <= pattern[i + 2]);
      i += 2;
    } else {
      found = found || pattern[i] == c;
    }
  }
  return found != negated;
}

bool MatchFrom(const std::string& pattern, size_t p, const std::string& text, size_t t) {
  while (p < pattern.size()) {
    const char c = pattern[p];
    if (c == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      if (p == pattern.size()) return true;
      // Starts at t, so the star may take nothing: with a*c and abc, the rest fails at 1 and
      // matches at 2.
      for (size_t from = t; from <= text.size(); ++from) {
        if (MatchFrom(pattern, p, text, from)) return true;
      }
      return false;
    }
    if (t == text.size()) return false;
    if (c == '?') {
      ++p;
    } else if (c == '[' && SetEnd(pattern, p) != std::string::npos) {
      const size_t close = SetEnd(pattern, p);
      if (!InSet(pattern, p, close, text[t])) return false;
      p = close + 1;
    } else {
      // A backslash that ends the pattern has nothing to escape and matches itself.
      const bool escaped = c == '\\' && p + 1 < pattern.size();
      if (escaped) ++p;
      if (pattern[p] != text[t]) return false;
      ++p;
    }
    ++t;
  }
  return t == text.size();
}

}  // namespace

bool PatternMatches(const std::string& pattern, const std::string& text) {
  return MatchFrom(pattern, 0, text, 0);
}

}  // namespace palvex::tasks
