// The nesting limit: texts nesting objects and arrays deeper than 100 (the root counting
// as 1) are refused before picojson, which recurses per level, sees them; SetString
// refuses paths that would nest deeper. Within the limit, copying, serializing and
// destroying stay shallow.
#include <gtest/gtest.h>

#include <string>

#include "document_fixture.h"
#include "support/result_assert.h"

namespace {

constexpr size_t kMegabyte = 1u << 20;
const std::string kHeld = R"({"Model":"X1"})";

// An object nesting `depth` levels: each level but the last holds a member "a" whose
// value is the next level, an object, or with `arrays` an array (the root stays an object).
std::string Nested(size_t depth, bool arrays) {
  std::string open = "{";
  std::string close;
  for (size_t level = 1; level < depth; ++level) {
    open += arrays ? (level == 1 ? "\"a\":[" : "[") : "\"a\":{";
    close += arrays ? ']' : '}';
  }
  return open + close + "}";
}

// Alternating objects and arrays: {"a":[{"a":[...]}]}.
std::string Mixed(size_t depth) {
  std::string open;
  std::string close;  // built innermost first
  for (size_t level = 0; level < depth; ++level) {
    const bool object = level % 2 == 0;
    open += object ? (level + 1 < depth ? "{\"a\":" : "{") : "[";
  }
  for (size_t level = depth; level-- > 0;) close += level % 2 == 0 ? '}' : ']';
  return open + close;
}

int32_t ParseOver(CJSONParser& document, const std::string& text) {
  const int32_t result = document.Parse(ByteBuffer(text));
  return result;
}

TEST(DepthTest, LimitCountsObjectsAndArraysTogether) {
  const struct Case {
    const char* name;
    std::string text;
    int32_t expected;
  } cases[] = {
      {"objects at the limit", Nested(100, false), PALVEX_SUCCESS},
      {"objects past the limit", Nested(101, false), PALVEX_ERROR_MALFORMED},
      {"arrays at the limit", Nested(100, true), PALVEX_SUCCESS},
      {"arrays past the limit", Nested(101, true), PALVEX_ERROR_MALFORMED},
      {"mixed at the limit", Mixed(100), PALVEX_SUCCESS},
      {"mixed past the limit", Mixed(101), PALVEX_ERROR_MALFORMED},
      // Brackets inside strings are text, escaped quotes do not end a string, and an
      // escaped backslash does not hide the quote after it.
      {"brackets in a string", "{\"k\":\"" + Repeat("{[", 200) + "\"}", PALVEX_SUCCESS},
      {"escaped quote", "{\"k\":\"\\\"" + Repeat("{", 200) + "\"}", PALVEX_SUCCESS},
      {"escaped backslash, then deep", "{\"k\":\"\\\\\",\"d\":" + Nested(100, false) + "}",
       PALVEX_ERROR_MALFORMED},
      {"escaped backslash, at the limit", "{\"k\":\"\\\\\",\"d\":" + Nested(99, false) + "}",
       PALVEX_SUCCESS},
      // Siblings do not add up: only nesting counts.
      {"wide", "{" + Repeat("\"a\":[[[]]],", 1000) + "\"z\":{}}", PALVEX_SUCCESS},
  };
  for (const Case& c : cases) {
    CJSONParser document = Document(kHeld);
    EXPECT_RESULT(c.expected, ParseOver(document, c.text)) << c.name;
    EXPECT_EQ(c.expected == PALVEX_SUCCESS, document.MemberCount() != 0) << c.name;
  }
}

TEST(DepthTest, MegabyteOfNestingIsRefusedWithoutOverflowingTheStack) {
  const struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"nested objects, closed", Nested(kMegabyte / 6, false)},
      {"nested objects, never closed", Repeat("{\"a\":", kMegabyte / 5)},
      {"nested arrays", "{\"a\":" + Repeat("[", kMegabyte) + Repeat("]", kMegabyte) + "}"},
      {"mixed", Mixed(kMegabyte / 6)},
  };
  for (const Case& c : cases) {
    ASSERT_GE(c.text.size(), kMegabyte / 2) << c.name;
    CJSONParser document = Document(kHeld);
    EXPECT_RESULT(PALVEX_ERROR_MALFORMED, ParseOver(document, c.text)) << c.name;
    EXPECT_EQ(0u, document.MemberCount()) << c.name;
  }
}

TEST(DepthTest, DeepBytesBehindTheFirstObjectAreIgnored) {
  CJSONParser document;
  EXPECT_RESULT(PALVEX_SUCCESS, ParseOver(document, R"({"a":"b"})" + Repeat("{", kMegabyte)));
  EXPECT_EQ(R"({"a":"b"})", Text(document));
}

TEST(DepthTest, DocumentAtTheLimitCopiesSerializesAndParsesBack) {
  const std::string text = Mixed(100);
  CJSONParser document = Document(text);
  CJSONParser copy = document;
  EXPECT_EQ(text, Text(copy));
  CJSONParser again = Document(Text(copy));
  EXPECT_EQ(text, Text(again));
  EXPECT_RESULT(PALVEX_SUCCESS, again.Remove("a"));
  EXPECT_EQ(0u, again.MemberCount());
}

TEST(DepthTest, SetStringRefusesPathsDeeperThanTheLimit) {
  const std::string atLimit = Repeat("a/", 99) + "leaf";     // 100 elements
  const std::string pastLimit = Repeat("a/", 100) + "leaf";  // 101 elements
  CJSONParser document = Document(kHeld);
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.SetString(pastLimit, "v"));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                document.SetString(Repeat("a/", kMegabyte / 2), "v"));
  EXPECT_EQ(kHeld, Text(document));

  ASSERT_RESULT(PALVEX_SUCCESS, document.SetString(atLimit, "v"));
  // A trailing "/" adds no element.
  EXPECT_RESULT(PALVEX_SUCCESS, document.SetString(Repeat("a/", 99) + "other/", "w"));
  std::string read;
  EXPECT_RESULT(PALVEX_SUCCESS, document.GetString(atLimit, read));
  EXPECT_EQ("v", read);
  // What SetString builds, Parse takes back.
  CJSONParser parsed = Document(Text(document));
  EXPECT_EQ(Text(document), Text(parsed));
}

TEST(DepthTest, WalksOfHugePathsAreIterative) {
  CJSONParser document = Document(R"({"a":{"a":"v"}})");
  std::string text;
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                document.GetString(Repeat("a/", kMegabyte / 2), text));
  EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND, document.Remove(Repeat("/", kMegabyte)));
  int32_t count = 0;
  EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND, document.GetArraySize(Repeat("b/", kMegabyte / 2), &count));
}

}  // namespace
