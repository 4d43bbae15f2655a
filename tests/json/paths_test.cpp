// Reading, replacing, creating and removing strings by key path (slots 4, 7 to 9 and 12,
// 15 to 17) on one document that holds every kind of value.
#include <gtest/gtest.h>

#include <string>

#include "document_fixture.h"
#include "support/result_assert.h"

namespace {

// The member with the empty name can never be addressed: an empty element matches nothing.
const std::string kFixture =
    R"({"":"blank","Empty":{},"Flag":true,"List":[{"name":"a"}],"Model":"X1","Nil":null,)"
    R"("Num":3,"Obj":{"Deep":{"Leaf":"w"},"Inner":"v"}})";

// Each test starts from a newly parsed document; the tables that change it work on a copy per
// case, so that every row starts from the same text.
class PathsTest : public ::testing::Test {
 protected:
  CJSONParser document = Document(kFixture);
};

// The two errors divide the failures: a member that is absent gives NOT_FOUND, while a value of
// the wrong type, at the end or in the way, gives INVALID_ARGUMENT. "Num/x" therefore stops at the
// number, and "Empty/x" enters the object and finds nothing. The path "" is refused as an
// argument, whereas "/" is one empty element that matches nothing, even with a member of that name
// in the fixture.
TEST_F(PathsTest, GetStringWalksThePath) {
  const struct Case {
    std::string path;
    int32_t expected;
    std::string text;
  } cases[] = {
      {"Model", PALVEX_SUCCESS, "X1"},
      {"Obj/Inner", PALVEX_SUCCESS, "v"},
      {"Obj/Deep/Leaf", PALVEX_SUCCESS, "w"},
      {"Model/", PALVEX_SUCCESS, "X1"},  // one "/" at the end is ignored
      {"Obj/Deep/Leaf/", PALVEX_SUCCESS, "w"},
      {"/Model", PALVEX_ERROR_NOT_FOUND, ""},  // leading empty element
      {"Obj//Inner", PALVEX_ERROR_NOT_FOUND, ""},
      {"Model//", PALVEX_ERROR_INVALID_ARGUMENT, ""},  // "Model", then an element inside a string
      {"/", PALVEX_ERROR_NOT_FOUND, ""},
      {"Missing", PALVEX_ERROR_NOT_FOUND, ""},
      {"model", PALVEX_ERROR_NOT_FOUND, ""},  // exact bytes
      {"Mod", PALVEX_ERROR_NOT_FOUND, ""},
      {"Obj/Missing", PALVEX_ERROR_NOT_FOUND, ""},
      {"Empty/x", PALVEX_ERROR_NOT_FOUND, ""},  // an object without members
      {"Num", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Flag", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Nil", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"List", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Obj", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Obj/Deep", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Model/x", PALVEX_ERROR_INVALID_ARGUMENT, ""},  // passes through a string
      {"Num/x", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"List/name", PALVEX_ERROR_INVALID_ARGUMENT, ""},  // paths never index arrays
      {"", PALVEX_ERROR_INVALID_ARGUMENT, ""},
  };
  for (const Case& c : cases) {
    // The old text makes the clearing visible; GetArrayString, in contrast, keeps what its output
    // held.
    std::string text = "old";
    EXPECT_RESULT(c.expected, document.GetString(c.path, text)) << '"' << c.path << '"';
    EXPECT_EQ(c.text, text) << '"' << c.path << '"';  // emptied on every failure
  }
  EXPECT_EQ(kFixture, Text(document));
}

// If the length were used, a length of 1 would look up "S" and fail.
TEST_F(PathsTest, HostGetStringReadsTheKeyToItsZeroByte) {
  ASSERT_RESULT(PALVEX_SUCCESS, HostSet(document, "SupportPrinterInfo", "yes"));
  char buffer[16];
  uint32_t needed = 0;
  // The key length is only tested for being non-zero.
  EXPECT_RESULT(PALVEX_SUCCESS,
                document.GetString("SupportPrinterInfo", 1, buffer, sizeof buffer, &needed));
  EXPECT_STREQ(buffer, "yes");
  // 1000 is far more than the nine characters of the key, so the walk must stop at the zero byte.
  EXPECT_RESULT(PALVEX_SUCCESS,
                document.GetString("Obj/Inner", 1000, buffer, sizeof buffer, &needed));
  EXPECT_STREQ(buffer, "v");
}

// Neither a refused argument nor a failed lookup may touch the needed size or the buffer, so a
// caller has to test the result before using either.
TEST_F(PathsTest, HostGetStringChecksArgumentsThenTheDocument) {
  char buffer[8] = "#######";
  uint32_t needed = 77;
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.GetString(nullptr, 5, buffer, 8, &needed));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.GetString("Model", 0, buffer, 8, &needed));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.GetString("Model", 5, buffer, 8, nullptr));
  EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND, document.GetString("Missing", 7, buffer, 8, &needed));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.GetString("Num", 3, buffer, 8, &needed));
  EXPECT_EQ(77u, needed);
  EXPECT_STREQ(buffer, "#######");

  // The host form answers an empty document before the walk; the engine form walks.
  CJSONParser empty;
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, empty.GetString("Model", 5, buffer, 8, &needed));
  std::string text;
  EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND, empty.GetString("Model", text));
}

// ReplaceString creates nothing and changes no types: the path must already lead to a string. The
// errors divide as they do for reading.
TEST_F(PathsTest, ReplaceStringChangesOnlyAnExistingString) {
  const struct Case {
    std::string path;
    int32_t expected;
    std::string readBack;  // path to read afterwards; "" when the document must be unchanged
  } cases[] = {
      {"Model", PALVEX_SUCCESS, "Model"},
      {"Model/", PALVEX_SUCCESS, "Model"},
      {"Obj/Deep/Leaf", PALVEX_SUCCESS, "Obj/Deep/Leaf"},
      {"Missing", PALVEX_ERROR_NOT_FOUND, ""},
      {"/Model", PALVEX_ERROR_NOT_FOUND, ""},
      {"Obj/Missing", PALVEX_ERROR_NOT_FOUND, ""},
      {"Num", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Nil", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Obj", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"List", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Model/x", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"", PALVEX_ERROR_INVALID_ARGUMENT, ""},
  };
  for (const Case& c : cases) {
    CJSONParser copy = document;
    EXPECT_RESULT(c.expected, copy.ReplaceString(c.path, "new")) << '"' << c.path << '"';
    // An empty readBack marks a refused call, after which the whole text must be the same as
    // before.
    if (c.readBack.empty()) {
      EXPECT_EQ(kFixture, Text(copy)) << '"' << c.path << '"';
    } else {
      std::string text;
      EXPECT_RESULT(PALVEX_SUCCESS, copy.GetString(c.readBack, text));
      EXPECT_EQ("new", text) << '"' << c.path << '"';
      // A replacement must not add a member at the top level.
      EXPECT_EQ(document.MemberCount(), copy.MemberCount());
    }
  }
}

// Here the lengths do count, unlike in the host's GetString. The seven bytes "Model", zero and "x"
// name a member that does not exist; a key read only to its zero byte would find "Model" and
// change it.
TEST_F(PathsTest, HostReplaceUsesExactlyTheCountedBytes) {
  // Zero bytes inside the counts belong to the path and the value.
  EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND, HostReplace(document, std::string("Model\0x", 7), "Y"));
  const std::string value("Y\0Z", 3);
  ASSERT_RESULT(PALVEX_SUCCESS, HostReplace(document, "Model", value));
  std::string text;
  ASSERT_RESULT(PALVEX_SUCCESS, document.GetString("Model", text));
  EXPECT_EQ(value, text);
  // A value length of 0 empties the string.
  ASSERT_RESULT(PALVEX_SUCCESS, document.ReplaceString("Model", 5, "ignored", 0));
  ASSERT_RESULT(PALVEX_SUCCESS, document.GetString("Model", text));
  EXPECT_EQ("", text);

  // Taken anew, because "Model" is now empty and the text no longer equals the fixture.
  const std::string before = Text(document);
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.ReplaceString(nullptr, 5, "v", 1));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.ReplaceString("Model", 0, "v", 1));
  // A null value is refused even with length 0, so emptying a string takes a non-null pointer, as
  // in the call with "ignored" above.
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.ReplaceString("Model", 5, nullptr, 0));
  EXPECT_EQ(before, Text(document));

  CJSONParser empty;
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, HostReplace(empty, "Model", "v"));
}

// SetString is the counterpart of ReplaceString: it adds a missing string and refuses any path
// whose last element exists, whatever its type. Objects missing on the way are created, so "A/B/C"
// adds A, then B inside it, then the string C. An existing value on the way must be an object.
// "/x" fails here only because the member with the empty name holds a string; in an empty document
// it succeeds.
TEST_F(PathsTest, SetStringCreatesButNeverOverwrites) {
  const struct Case {
    std::string path;
    int32_t expected;
    std::string readBack;  // where the new string must be found; "" for unchanged
  } cases[] = {
      {"New", PALVEX_SUCCESS, "New"},
      {"New/", PALVEX_SUCCESS, "New"},
      {"Obj/New", PALVEX_SUCCESS, "Obj/New"},
      {"Obj/Deep/New", PALVEX_SUCCESS, "Obj/Deep/New"},
      {"Empty/x", PALVEX_SUCCESS, "Empty/x"},
      {"A/B/C", PALVEX_SUCCESS, "A/B/C"},
      {"Model", PALVEX_ERROR_INVALID_ARGUMENT, ""},  // exists as a string
      {"Num", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Flag", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Nil", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"List", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Obj", PALVEX_ERROR_INVALID_ARGUMENT, ""},  // holds an object
      {"Obj/Deep", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Empty", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"Model/x", PALVEX_ERROR_INVALID_ARGUMENT, ""},  // passes through a string
      {"List/x", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"/x", PALVEX_ERROR_INVALID_ARGUMENT, ""},  // would replace the member named ""
      {"", PALVEX_ERROR_INVALID_ARGUMENT, ""},
  };
  for (const Case& c : cases) {
    // "New" and "New/" name the same member, so without a copy the second row would fail because
    // the first had created it.
    CJSONParser copy = document;
    EXPECT_RESULT(c.expected, copy.SetString(c.path, "new")) << '"' << c.path << '"';
    if (c.readBack.empty()) {
      // A refused call must leave no half-built objects behind.
      EXPECT_EQ(kFixture, Text(copy)) << '"' << c.path << '"';
    } else {
      std::string text;
      EXPECT_RESULT(PALVEX_SUCCESS, copy.GetString(c.readBack, text)) << '"' << c.path << '"';
      EXPECT_EQ("new", text) << '"' << c.path << '"';
    }
  }
}

// The results are compared as text because GetString cannot reach a member through an empty
// element. "a//b" splits into "a", "" and "b" and nests three levels, while "a/b/" loses its final
// "/" and nests two.
TEST(SetStringTest, EmptyElementsBecomeMembersWithTheEmptyName) {
  const struct Case {
    std::string path;
    std::string serialized;
  } cases[] = {
      {"FormatName", R"({"FormatName":"v"})"},
      {"a/b/c", R"({"a":{"b":{"c":"v"}}})"},
      {"a/b/", R"({"a":{"b":"v"}})"},
      {"/x", R"({"":{"x":"v"}})"},
      {"a//b", R"({"a":{"":{"b":"v"}}})"},
      {"a//", R"({"a":{"":"v"}})"},
      {"/", R"({"":"v"})"},
  };
  for (const Case& c : cases) {
    // Several paths share the prefix "a", so a document kept between rows would already hold their
    // members.
    CJSONParser empty;
    EXPECT_RESULT(PALVEX_SUCCESS, empty.SetString(c.path, "v")) << '"' << c.path << '"';
    EXPECT_EQ(c.serialized, Text(empty)) << '"' << c.path << '"';
  }
}

TEST(SetStringTest, HostFormTakesCountedBytesAndAllowsAnEmptyValue) {
  CJSONParser document;
  // A length of 0 with a non-null pointer stores an empty string; the member exists afterwards.
  EXPECT_RESULT(PALVEX_SUCCESS, document.SetString("Rev", 3, "", 0));
  EXPECT_RESULT(PALVEX_SUCCESS, HostSet(document, std::string("K\0ey", 4), std::string("v\0w", 3)));
  std::string text;
  // Read through the std::string form, since the host's GetString would end this key at its zero
  // byte and look for "K".
  ASSERT_RESULT(PALVEX_SUCCESS, document.GetString(std::string("K\0ey", 4), text));
  EXPECT_EQ(std::string("v\0w", 3), text);
  ASSERT_RESULT(PALVEX_SUCCESS, document.GetString("Rev", text));
  EXPECT_EQ("", text);

  const std::string before = Text(document);
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.SetString(nullptr, 1, "v", 1));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.SetString("a", 0, "v", 1));
  // As for ReplaceString, a null value is refused even when its length is 0.
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.SetString("a", 1, nullptr, 0));
  EXPECT_EQ(before, Text(document));
}

// Any type of value can be removed, null and arrays included, whereas ReplaceString accepts only
// strings. The walk fails with the same two errors, and a refused removal must leave the text as
// it was.
TEST_F(PathsTest, RemoveTakesTheWholeSubtree) {
  const struct Case {
    std::string path;
    int32_t expected;
    std::string gone;  // a path that must no longer be found
  } cases[] = {
      {"Obj", PALVEX_SUCCESS, "Obj/Deep/Leaf"},
      {"Obj/Deep", PALVEX_SUCCESS, "Obj/Deep/Leaf"},
      {"Obj/Deep/Leaf/", PALVEX_SUCCESS, "Obj/Deep/Leaf"},
      {"Num", PALVEX_SUCCESS, "Num"},
      {"List", PALVEX_SUCCESS, "List"},
      {"Nil", PALVEX_SUCCESS, "Nil"},
      {"Missing", PALVEX_ERROR_NOT_FOUND, ""},
      {"/Model", PALVEX_ERROR_NOT_FOUND, ""},
      {"/", PALVEX_ERROR_NOT_FOUND, ""},
      {"Model/x", PALVEX_ERROR_INVALID_ARGUMENT, ""},
      {"", PALVEX_ERROR_INVALID_ARGUMENT, ""},
  };
  for (const Case& c : cases) {
    CJSONParser copy = document;
    EXPECT_RESULT(c.expected, copy.Remove(c.path)) << '"' << c.path << '"';
    if (c.gone.empty()) {
      EXPECT_EQ(kFixture, Text(copy)) << '"' << c.path << '"';
    } else {
      std::string text;
      // NOT_FOUND is the proof of removal: if "Num" were still there, reading it as a string would
      // give INVALID_ARGUMENT.
      EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND, copy.GetString(c.gone, text)) << '"' << c.path << '"';
      // The walk finds the rest as before.
      EXPECT_RESULT(PALVEX_SUCCESS, copy.GetString("Model", text)) << '"' << c.path << '"';
    }
  }
}

// A document that loses its last member counts as empty again, as if newly constructed, so it
// serializes to NO_DATA and not to "{}".
TEST(RemoveTest, RemovingTheLastMemberEmptiesTheDocument) {
  CJSONParser document = Document(R"({"Rev":"1"})");
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.Remove(nullptr, 3));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.Remove("Rev", 0));
  // Four bytes, the last one zero, make a name different from "Rev", so the member survives for
  // the next call.
  EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND, HostRemove(document, std::string("Rev\0", 4)));
  EXPECT_RESULT(PALVEX_SUCCESS, HostRemove(document, "Rev"));
  EXPECT_EQ(0u, document.MemberCount());
  uint32_t needed = 0;
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, document.Serialize(nullptr, 0, &needed));
  // On an empty document Remove answers NOT_FOUND, while the host's ReplaceString answers NO_DATA.
  EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND, HostRemove(document, "Rev"));
}

}  // namespace
