// Wildcard patterns of settings keys: the same answers from the system's fnmatch (POSIX)
// and from the rules written out for Windows, which has none.
#include "tasks/key_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PatternMatches, AnswersAsFnmatchWithoutFlags) {
  const struct {
    const char* pattern;
    const char* text;
    bool matches;
  } rows[] = {
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "Printer/Deep/Key", true},  // '/' is an ordinary character
      {"Printer/*", "Printer/", true},
      {"Printer/*", "Printer", false},
      {"*Address", "Interface/IPAddress", true},
      {"*Add*ss", "Interface/IPAddress", true},
      {"*A*z", "Interface/IPAddress", false},
      {"**x", "abx", true},
      {"D?nsity", "Density", true},
      {"D?nsity", "Dnsity", false},
      {"[AB]*", "Buzzer", true},
      {"[AB]*", "Cut", false},
      {"[!AB]*", "Cut", true},
      {"[^AB]*", "Buzzer", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},  // a ']' first is one of the set
      {"[!]]", "a", true},
      {"[ab", "[ab", true},  // a set that never closes: '[' is a plain one
      {"[ab", "a", false},
      {"\\*", "*", true},  // '\' takes the next character as it is
      {"\\*", "a", false},
      {"a\\?", "a?", true},
      {"Setting", "setting", false},  // case counts
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " " + row.text);
    EXPECT_EQ(row.matches, palvex::tasks::PatternMatches(row.pattern, row.text));
  }
}

}  // namespace
