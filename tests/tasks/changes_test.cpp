// KEY=VALUE texts as every front end takes them.
#include "tasks/changes.h"

#include <gtest/gtest.h>

#include "tasks/json_text.h"

namespace {

using palvex::tasks::Changes;
using palvex::tasks::ParseChanges;

// Only the first '=' separates, so "Url=a=b" gives the key Url and the value "a=b". "Empty=" is
// accepted with an empty value, and the slash stays part of the key "A/B".
TEST(ParseChanges, SplitsAtTheFirstEquals) {
  std::string error;
  const auto changes = ParseChanges({"A/B=1", "Empty=", "Url=a=b"}, &error);
  ASSERT_TRUE(changes.has_value()) << error;
  EXPECT_EQ((Changes{{"A/B", "1"}, {"Empty", ""}, {"Url", "a=b"}}), *changes);
}

TEST(ParseChanges, RefusesATextWithoutKeyOrEquals) {
  // Each bad text follows a good one, so the call has to fail as a whole instead of handing back a
  // list with just Good=1. The empty text is refused too and is quoted as "".
  for (const char* bad : {"NoEquals", "=value", ""}) {
    SCOPED_TRACE(bad);
    std::string error;
    EXPECT_FALSE(ParseChanges({"Good=1", bad}, &error).has_value());
    EXPECT_EQ(std::string("expected KEY=VALUE, got \"") + bad + "\"", error);
  }
}

TEST(JsonString, EscapesWhatJsonRequiresAndReadsBack) {
  const std::string text = std::string("quote\" back\\ tab\t nl\n ctl\x01 slash/ \xC3\xA9");
  const std::string literal = palvex::tasks::JsonString(text);
  // JsonAt gives a member's JSON text, not its decoded value, so the literal has to come back
  // escape for escape.
  const auto back = palvex::tasks::JsonAt("{\"v\":" + literal + "}", "v");
  ASSERT_TRUE(back.has_value()) << literal;
  EXPECT_EQ(literal, *back);
  EXPECT_EQ(std::string::npos, literal.find('\n'));
  EXPECT_EQ(std::string::npos, literal.find('\x01'));
}

TEST(JsonAt, FindsMembersOnAKeyPath) {
  const std::string document = R"({"A":{"B":{"C":"x"},"N":5},"L":[1]})";
  struct Row {
    const char* path;
    const char* json;  // null: nothing there
  };
  // A trailing slash names the same object as the path without it. "L/0" finds nothing, because
  // elements of an array are not members on a key path.
  const Row rows[] = {
      {"A/B/C", R"("x")"}, {"A/N", "5"},     {"A/B/", R"({"C":"x"})"},
      {"L", "[1]"},        {"L/0", nullptr}, {"A/Missing", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const auto found = palvex::tasks::JsonAt(document, row.path);
    if (row.json == nullptr) {
      EXPECT_FALSE(found.has_value());
    } else {
      EXPECT_EQ(row.json, found.value_or("(nothing)"));
    }
  }
}

}  // namespace
