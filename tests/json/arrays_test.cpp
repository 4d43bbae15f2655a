// Counting arrays and reading strings inside their object elements (slots 5, 6, 13, 14).
#include <gtest/gtest.h>

#include <string>

#include "document_fixture.h"
#include "support/result_assert.h"

namespace {

// A group of tests for reaching an array by key path, counting its elements and reading a string
// inside one of them. The fixture parses one text whose list mixes objects with a string, a
// number, an empty array and an empty object, so one index after another meets a different kind of
// element. Two tables run the lookups, and the two host tests check the order and side effects of
// the argument checks. Outputs are filled with marker values first, because whether a failed call
// writes them is part of what is tested.
const std::string kFixture =
    R"({"Empty":[],"List":[{"name":"a","sub":{"id":"1"}},{"name":"bc"},"plain",7,[],{}],)"
    R"("Obj":{"Arr":[{"k":"v"}]},"Str":"s"})";

// GoogleTest builds a new fixture object for each test, so the document is parsed afresh and no
// test sees another's changes.
class ArraysTest : public ::testing::Test {
 protected:
  CJSONParser document = Document(kFixture);
};

// A path that ends on a value of another type, or has to pass through one as "Str/x" does, gives
// INVALID_ARGUMENT; a name that is absent gives NOT_FOUND.
TEST_F(ArraysTest, GetArraySizeCountsElements) {
  const struct Case {
    std::string path;
    int32_t expected;
    int32_t count;
  } cases[] = {
      {"List", PALVEX_SUCCESS, 6},
      {"Empty", PALVEX_SUCCESS, 0},
      {"Obj/Arr", PALVEX_SUCCESS, 1},
      {"List/", PALVEX_SUCCESS, 6},
      {"Str", PALVEX_ERROR_INVALID_ARGUMENT, 0},
      {"Obj", PALVEX_ERROR_INVALID_ARGUMENT, 0},
      {"Str/x", PALVEX_ERROR_INVALID_ARGUMENT, 0},
      {"Missing", PALVEX_ERROR_NOT_FOUND, 0},
      {"", PALVEX_ERROR_NOT_FOUND, 0},
  };
  for (const Case& c : cases) {
    // No case expects 99, so reading 0 afterwards shows that the call itself stored it.
    int32_t count = 99;
    EXPECT_RESULT(c.expected, document.GetArraySize(c.path, &count)) << '"' << c.path << '"';
    EXPECT_EQ(c.count, count) << '"' << c.path << '"';  // 0 after every failure
    // The host form with a zero-terminated key and any non-zero length agrees.
    count = 99;
    EXPECT_RESULT(c.expected, document.GetArraySize((c.path + "\0tail").c_str(), 1, &count));
    EXPECT_EQ(c.count, count);
  }
}

// The argument checks come before the count is reset: a null key or a zero length leaves 99 in
// place, while a failed lookup stores 0.
TEST_F(ArraysTest, HostGetArraySizeChecksItsArguments) {
  int32_t count = 99;
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.GetArraySize(nullptr, 4, &count));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.GetArraySize("List", 0, &count));
  EXPECT_EQ(99, count);  // untouched by a failed argument test
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.GetArraySize("List", 4, nullptr));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.GetArraySize(std::string("List"), nullptr));
}

// An index at or past the count is a success that leaves the text alone, so the result alone does
// not tell a caller that a string was read. Index 0xFFFFFFFF guards the unsigned comparison: taken
// as signed it would be -1 and pass a "less than 6" test.
TEST_F(ArraysTest, GetArrayStringReadsInsideObjectElements) {
  const struct Case {
    std::string path;
    uint32_t index;
    std::string subPath;
    int32_t expected;
    std::string text;  // "old" where the text keeps what it held
  } cases[] = {
      {"List", 0, "name", PALVEX_SUCCESS, "a"},
      {"List", 1, "name", PALVEX_SUCCESS, "bc"},
      {"List", 0, "sub/id", PALVEX_SUCCESS, "1"},
      {"Obj/Arr", 0, "k", PALVEX_SUCCESS, "v"},
      {"List", 6, "name", PALVEX_SUCCESS, "old"},  // index equal to the count
      {"List", 0xFFFFFFFFu, "name", PALVEX_SUCCESS, "old"},
      {"Empty", 0, "name", PALVEX_SUCCESS, "old"},
      {"List", 2, "name", PALVEX_ERROR_INVALID_ARGUMENT, "old"},  // a string element
      {"List", 3, "name", PALVEX_ERROR_INVALID_ARGUMENT, "old"},  // a number element
      {"List", 4, "name", PALVEX_ERROR_INVALID_ARGUMENT, "old"},  // an array element
      {"List", 5, "name", PALVEX_ERROR_NOT_FOUND, "old"},         // an empty object
      {"List", 1, "missing", PALVEX_ERROR_NOT_FOUND, "old"},
      {"List", 0, "sub", PALVEX_ERROR_INVALID_ARGUMENT, "old"},  // not a string
      {"List", 0, "name/x", PALVEX_ERROR_INVALID_ARGUMENT, "old"},
      {"List", 0, "", PALVEX_ERROR_NOT_FOUND, "old"},
      {"Str", 0, "name", PALVEX_ERROR_INVALID_ARGUMENT, "old"},
      {"Obj", 0, "k", PALVEX_ERROR_INVALID_ARGUMENT, "old"},
      {"Missing", 0, "name", PALVEX_ERROR_NOT_FOUND, "old"},
  };
  for (const Case& c : cases) {
    std::string text = "old";
    EXPECT_RESULT(c.expected, document.GetArrayString(c.path, c.index, c.subPath, text))
        << c.path << '[' << c.index << "]/" << c.subPath;
    EXPECT_EQ(c.text, text) << c.path << '[' << c.index << "]/" << c.subPath;
  }
  // Reading must not create the members it fails to find.
  EXPECT_EQ(kFixture, Text(document));
}

TEST_F(ArraysTest, HostGetArrayStringChecksArgumentsAndHasNoEmptyDocumentTest) {
  char buffer[8] = "#######";
  uint32_t needed = 77;
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                document.GetArrayString(nullptr, 4, 0, "name", 4, buffer, 8, &needed));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                document.GetArrayString("List", 0, 0, "name", 4, buffer, 8, &needed));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                document.GetArrayString("List", 4, 0, nullptr, 4, buffer, 8, &needed));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                document.GetArrayString("List", 4, 0, "name", 0, buffer, 8, &needed));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                document.GetArrayString("List", 4, 0, "name", 4, buffer, 8, nullptr));
  // Element 2 is the string "plain", so this call passes the argument checks and fails in the
  // lookup, still before the needed size is stored.
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                document.GetArrayString("List", 4, 2, "name", 4, buffer, 8, &needed));
  EXPECT_EQ(77u, needed);
  EXPECT_STREQ(buffer, "#######");
  // Keys are read to their zero bytes; the lengths are only tested for being non-zero.
  EXPECT_RESULT(PALVEX_SUCCESS,
                document.GetArrayString("List", 1, 1, "name", 1, buffer, 8, &needed));
  // "bc" takes two bytes, and the count includes one for a terminator.
  EXPECT_EQ(3u, needed);

  // With no document test of its own, the call fails as an ordinary lookup, where the host's
  // GetString and Serialize answer NO_DATA.
  CJSONParser empty;
  EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND,
                empty.GetArrayString("List", 4, 0, "name", 4, buffer, 8, &needed));
}

}  // namespace
