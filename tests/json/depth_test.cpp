// The nesting limit: texts nesting objects and arrays deeper than 100 (the root counting
// as 1) are refused before picojson, which recurses per level, sees them; SetString
// refuses paths that would nest deeper. Within the limit, copying, serializing and
// destroying stay shallow.
#include <gtest/gtest.h>

#include <string>

#include "document_fixture.h"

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
    EXPECT_EQ(ParseOver(document, c.text), c.expected) << c.name;
    EXPECT_EQ(document.MemberCount() != 0, c.expected == PALVEX_SUCCESS) << c.name;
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
    EXPECT_EQ(ParseOver(document, c.text), PALVEX_ERROR_MALFORMED) << c.name;
    EXPECT_EQ(document.MemberCount(), 0u) << c.name;
  }
}

TEST(DepthTest, DeepBytesBehindTheFirstObjectAreIgnored) {
  CJSONParser document;
  EXPECT_EQ(ParseOver(document, R"({"a":"b"})" + Repeat("{", kMegabyte)), PALVEX_SUCCESS);
  EXPECT_EQ(Text(document), R"({"a":"b"})");
}

TEST(DepthTest, DocumentAtTheLimitCopiesSerializesAndParsesBack) {
  const std::string text = Mixed(100);
  CJSONParser document = Document(text);
  CJSONParser copy = document;
  EXPECT_EQ(Text(copy), text);
  CJSONParser again = Document(Text(copy));
  EXPECT_EQ(Text(again), text);
  EXPECT_EQ(again.Remove("a"), PALVEX_SUCCESS);
  EXPECT_EQ(again.MemberCount(), 0u);
}

TEST(DepthTest, SetStringRefusesPathsDeeperThanTheLimit) {
  const std::string atLimit = Repeat("a/", 99) + "leaf";   // 100 elements
  const std::string pastLimit = Repeat("a/", 100) + "leaf";  // 101 elements
  CJSONParser document = Document(kHeld);
  EXPECT_EQ(document.SetString(pastLimit, "v"), PALVEX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(document.SetString(Repeat("a/", kMegabyte / 2), "v"), PALVEX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(Text(document), kHeld);

  ASSERT_EQ(document.SetString(atLimit, "v"), PALVEX_SUCCESS);
  // A trailing "/" adds no element.
  EXPECT_EQ(document.SetString(Repeat("a/", 99) + "other/", "w"), PALVEX_SUCCESS);
  std::string read;
  EXPECT_EQ(document.GetString(atLimit, read), PALVEX_SUCCESS);
  EXPECT_EQ(read, "v");
  // What SetString builds, Parse takes back.
  CJSONParser parsed = Document(Text(document));
  EXPECT_EQ(Text(parsed), Text(document));
}

TEST(DepthTest, WalksOfHugePathsAreIterative) {
  CJSONParser document = Document(R"({"a":{"a":"v"}})");
  std::string text;
  EXPECT_EQ(document.GetString(Repeat("a/", kMegabyte / 2), text), PALVEX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(document.Remove(Repeat("/", kMegabyte)), PALVEX_ERROR_NOT_FOUND);
  int32_t count = 0;
  EXPECT_EQ(document.GetArraySize(Repeat("b/", kMegabyte / 2), &count), PALVEX_ERROR_NOT_FOUND);
}

}  // namespace
