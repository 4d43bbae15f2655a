// A document's life: empty at construction, deep copies, a moved-from document that stays
// usable, Clear, and slot 0, which must not destroy an engine-owned document.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document_fixture.h"
#include "support/result_assert.h"

namespace {

const std::string kNested = R"({"a":{"b":{"c":"1"}},"l":[{"n":"x"}]})";

TEST(LifecycleTest, NewDocumentIsEmpty) {
  CJSONParser document;
  EXPECT_EQ(0u, document.MemberCount());
  EXPECT_EQ("", Text(document));
}

TEST(LifecycleTest, CopiesAreDeepAndIndependent) {
  CJSONParser original = Document(kNested);
  CJSONParser copy(original);
  ASSERT_RESULT(PALVEX_SUCCESS, copy.ReplaceString("a/b/c", "2"));
  ASSERT_RESULT(PALVEX_SUCCESS, copy.Remove("l"));
  EXPECT_EQ(kNested, Text(original));

  CJSONParser assigned = Document(R"({"z":"z"})");
  assigned = original;
  ASSERT_RESULT(PALVEX_SUCCESS, assigned.SetString("a/b/d", "3"));
  EXPECT_EQ(kNested, Text(original));
  const CJSONParser& same = assigned;
  assigned = same;  // self-assignment keeps the tree
  EXPECT_EQ(2u, assigned.MemberCount());

  // The engine keeps documents in growable arrays: growth copies or moves them whole.
  std::vector<CJSONParser> documents;
  for (int i = 0; i < 5; ++i) documents.push_back(original);
  for (CJSONParser& document : documents) EXPECT_EQ(kNested, Text(document));
}

TEST(LifecycleTest, MovedFromDocumentIsEmptyAndUsable) {
  CJSONParser source = Document(kNested);
  CJSONParser target(std::move(source));
  EXPECT_EQ(kNested, Text(target));
  // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from state is what is tested.
  EXPECT_EQ(0u, source.MemberCount());
  uint32_t needed = 0;
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, source.Serialize(nullptr, 0, &needed));
  std::string text;
  EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND, source.GetString("a", text));
  source.Clear();
  EXPECT_RESULT(PALVEX_SUCCESS, source.SetString("x", "1"));
  EXPECT_EQ(R"({"x":"1"})", Text(source));

  CJSONParser other;
  other = std::move(target);
  EXPECT_EQ(kNested, Text(other));
  EXPECT_RESULT(PALVEX_SUCCESS, target.Parse(ByteBuffer(std::string(R"({"y":"2"})"))));
  EXPECT_EQ(R"({"y":"2"})", Text(target));
}

TEST(LifecycleTest, ClearEmptiesTheWholeTree) {
  CJSONParser document = Document(kNested);
  IJSONParser& host = document;
  host.Clear();
  EXPECT_EQ(0u, document.MemberCount());
  host.Clear();  // clearing an empty document is harmless
  EXPECT_RESULT(PALVEX_SUCCESS, document.SetString("a", "1"));
}

TEST(LifecycleTest, SlotZeroReturnsTheObjectAndDestroysNothing) {
  CJSONParser document = Document(kNested);
  IJSONParser& host = document;
  EXPECT_EQ(&document, host.DeletingDestructor(1));
  EXPECT_EQ(&document, host.DeletingDestructor(0));
  EXPECT_EQ(kNested, Text(document));
}

}  // namespace
