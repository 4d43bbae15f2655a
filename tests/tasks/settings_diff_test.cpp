// Settings compared key path by key path: the leaves of a document, the differences
// between two, and the glob patterns that leave keys out.
#include "tasks/settings_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using palvex::tasks::Diff;
using palvex::tasks::DifferenceKind;
using palvex::tasks::DifferencesJson;
using palvex::tasks::KeyMatches;
using palvex::tasks::Leaves;
using palvex::tasks::LeavesOf;

// Parses a document that the test expects to be valid. It uses EXPECT because ASSERT cannot be
// used in a function that returns a value; after a failure the test goes on with no leaves.
Leaves Of(const std::string& json) {
  std::string error;
  const auto leaves = LeavesOf(json, &error);
  EXPECT_TRUE(leaves.has_value()) << error;
  return leaves.value_or(Leaves{});
}

TEST(LeavesOf, APartialDocumentAndAMapOfKeyPathsGiveTheSameLeaves) {
  const Leaves nested = Of(R"({"Setting":{"Density":"2","Cut":{"Mode":"Full"}},"N":5})");
  const Leaves flat = Of(R"({"Setting/Density":"2","Setting/Cut/Mode":"Full","N":5})");
  // A member name may itself hold a path below a nested object: "Cut/Mode" inside "Setting"
  // becomes Setting/Cut/Mode.
  const Leaves mixed = Of(R"({"Setting":{"Cut/Mode":"Full"},"Setting/Density":"2","N":5})");
  // A leaf holds its value as JSON text, so the string "2" keeps its quotes and the number 5 has
  // none. A number and a string with the same digits therefore count as different.
  const Leaves expected{{"N", "5"}, {"Setting/Cut/Mode", "\"Full\""}, {"Setting/Density", "\"2\""}};
  EXPECT_EQ(expected, nested);
  EXPECT_EQ(expected, flat);
  EXPECT_EQ(expected, mixed);
  // An empty object has no key below it, so it is a leaf itself, or it would vanish from the
  // comparison. A list is one leaf too and is not split by index.
  EXPECT_EQ((Leaves{{"Empty", "{}"}, {"List", "[1,2]"}}), Of(R"({"Empty":{},"List":[1,2]})"));
}

TEST(LeavesOf, RefusesWhatNamesNoKeyPathOnce) {
  // The error column is only a part of the message, looked up with find, so that the rest of the
  // wording may change. A/B given once nested and once as a path is a duplicate, since both
  // spellings name the same leaf.
  const struct {
    const char* json;
    const char* error;
  } rows[] = {
      {"[1]", "not a JSON object"},
      {"{", "not JSON"},
      {R"({"A//B":"1"})", "has an empty member"},
      {R"({"":"1"})", "has an empty member"},
      {R"({"A/":"1"})", "has an empty member"},
      {R"({"A":{"B":"1"},"A/B":"2"})", "the key path A/B is given twice"},
      {R"({"A":"x","A/B":"y"})", "A/B passes through A, which is \"x\", not an object"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.json);
    std::string error;
    EXPECT_FALSE(LeavesOf(row.json, &error).has_value());
    EXPECT_NE(std::string::npos, error.find(row.error)) << error;
  }
}

TEST(SettingsOfFile, TakesABackupsSettingsAndAnyOtherObjectWhole) {
  std::string error;
  // The palvexBackup member marks a backup: what comes back is the object under settings, without
  // the marker.
  EXPECT_EQ(R"({"A":"1"})",
            palvex::tasks::SettingsOfFile(R"({"palvexBackup":1,"settings":{"A":"1"}})", &error));
  EXPECT_EQ(R"({"A":"1"})", palvex::tasks::SettingsOfFile(R"({"A":"1"})", &error));
  // With the marker but no settings the document is refused, and not taken whole as if the marker
  // were a setting.
  EXPECT_FALSE(palvex::tasks::SettingsOfFile(R"({"palvexBackup":1})", &error).has_value());
  EXPECT_EQ("a backup without its settings object", error);
}

TEST(Diff, NamesEachKeyAddedRemovedOrChangedInKeyOrder) {
  // A is only in the first document, C differs and D is only in the second. B is equal in both and
  // must not appear, which leaves three differences.
  const Leaves a = Of(R"({"S":{"A":"1","B":"2","C":"3"}})");
  const Leaves b = Of(R"({"S":{"B":"2","C":"4","D":"5"}})");
  const auto differences = Diff(a, b);
  ASSERT_EQ(3u, differences.size());
  // DifferenceLine has no using declaration above; it is found through the type of its argument.
  EXPECT_EQ("removed S/A: \"1\"", DifferenceLine(differences[0]));
  EXPECT_EQ("changed S/C: \"3\" -> \"4\"", DifferenceLine(differences[1]));
  EXPECT_EQ("added S/D: \"5\"", DifferenceLine(differences[2]));
  // The side that lacks the key is left out: "removed" has no b and "added" has no a. Strings
  // appear as plain JSON strings without the extra quotes of the leaf text, and "/" is written as
  // "\/".
  EXPECT_EQ(R"({"differences":[{"a":"1","change":"removed","key":"S\/A"},)"
            R"({"a":"3","b":"4","change":"changed","key":"S\/C"},)"
            R"({"b":"5","change":"added","key":"S\/D"}],"same":false})",
            DifferencesJson(differences));
  EXPECT_TRUE(Diff(a, a).empty());
  EXPECT_EQ(R"({"differences":[],"same":true})", DifferencesJson({}));
  // Blocks are compared with the same Diff but reported in an array of their own, which is present
  // when a pointer to them is passed. A changed block alone makes same false, even with no setting
  // changed.
  const auto blocks = Diff(Of(R"({"L/1":"d1"})"), Of(R"({"L/1":"d2"})"));
  EXPECT_EQ(R"({"blocks":[{"a":"d1","b":"d2","change":"changed","key":"L\/1"}],)"
            R"("differences":[],"same":false})",
            DifferencesJson({}, &blocks));
}

TEST(Diff, LeavesOutTheKeysAPatternMatches) {
  const Leaves a = Of(R"({"Printer":{"Serial":"1"},"Interface":{"IP":"a"},"S":{"X":"1"}})");
  const Leaves b = Of(R"({"Printer":{"Serial":"2"},"Interface":{"IP":"b"},"S":{"X":"2"}})");
  EXPECT_EQ(3u, Diff(a, b).size());
  // All three keys differ, but the default patterns cover the ones under Printer and Interface, so
  // only S/X is left.
  const auto left = Diff(a, b, palvex::tasks::DefaultProtectedKeys());
  ASSERT_EQ(1u, left.size());
  EXPECT_EQ("S/X", left[0].key);
  EXPECT_EQ(DifferenceKind::Changed, left[0].kind);
}

TEST(KeyMatches, GlobsMatchTheKeyPathOrOneOfItsParents) {
  const struct {
    const char* pattern;
    const char* key;
    bool matches;
  } rows[] = {
      {"Printer/*", "Printer/SerialNumber", true},
      {"Printer/*", "Printer/Deep/Key", true},  // "*" also matches "/"
      {"Printer/*", "PrinterX/Model", false},
      {"Printer/*", "Printer", false},
      {"Interface", "Interface/IPAddress", true},  // a parent covers what lies under it
      {"Interface", "InterfaceX", false},
      {"Setting/D?nsity", "Setting/Density", true},
      {"Setting/[AB]*", "Setting/Cut", false},
      {"*Address", "Interface/IPAddress", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " " + row.key);
    EXPECT_EQ(row.matches, KeyMatches(row.pattern, row.key));
  }
}

TEST(ParseKeyPatterns, OneALineWithoutBlanksAndComments) {
  // The input holds a comment, an empty line, blanks and a tab around patterns, and a Windows line
  // end. The patterns keep their order.
  EXPECT_EQ((palvex::tasks::KeyPatterns{"Printer/*", "Interface/IP*"}),
            palvex::tasks::ParseKeyPatterns("# kept apart\n  Printer/*  \n\n\tInterface/IP*\r\n"));
}

}  // namespace
