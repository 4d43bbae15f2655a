// JSON text stays valid UTF-8 whatever bytes a printer sent: each maximal ill-formed
// subsequence becomes one U+FFFD, as a WHATWG decoder reads it; valid text is kept.
#include "tasks/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using palvex::tasks::FormatJson;
using palvex::tasks::JsonAt;
using palvex::tasks::JsonString;
using palvex::tasks::ValidUtf8;

constexpr const char* kR = "\xEF\xBF\xBD";  // U+FFFD

TEST(ValidUtf8, ReplacesEachIllFormedSubsequenceAndKeepsTheRest) {
  struct Row {
    const char* what;
    std::string in;
    std::string out;
  };
  const std::string r = kR;
  const Row rows[] = {
      {"ascii and controls", std::string("a\0b\x7F", 4), std::string("a\0b\x7F", 4)},
      {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
       "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
      {"lone continuation bytes", "a\x80z\xBF\xBF", "a" + r + "z" + r + r},
      {"lead bytes that never start a sequence", "\xC0\xC1\xF5\xFF", r + r + r + r},
      {"overlong two bytes", "\xC0\xAF", r + r},
      {"overlong three bytes", "\xE0\x80\xAF", r + r + r},
      {"overlong four bytes", "\xF0\x80\x80\xAF", r + r + r + r},
      {"surrogates encoded", "\xED\xA0\x80\xED\xBF\xBF", r + r + r + r + r + r},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"cut short before ASCII", "\xE2\x82z\xF0\x9F\x98\"", r + "z" + r + "\""},
      {"cut short at the end", "ok\xF0\x9F\x98", "ok" + r},
      {"a lead byte at the end", "ok\xC3", "ok" + r},
      {"U+FFFD itself", r, r},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.out, ValidUtf8(row.in));
  }
}

// Every writer of JSON text gives the replacement: the string writer, the formatter of a
// parsed document (picojson writes its strings' bytes as they are) and the key path reader.
TEST(ValidUtf8, HoldsForEveryJsonWriter) {
  const std::string document = "{\"A\":{\"B\":\"x\xFFy\"}}";
  const std::string valid = std::string("\"x") + kR + "y\"";
  EXPECT_EQ(valid, JsonString("x\xFFy"));
  EXPECT_EQ("{\"A\":{\"B\":" + valid + "}}", FormatJson(document, false));
  EXPECT_EQ("{\n  \"A\": {\n    \"B\": " + valid + "\n  }\n}", FormatJson(document, true));
  EXPECT_EQ("{\"B\":" + valid + "}", JsonAt(document, "A").value_or(""));
  EXPECT_EQ(valid, JsonAt(document, "A/B").value_or(""));
}

}  // namespace
