// A document's life: empty at construction, deep copies, a moved-from document that stays
// usable, Clear, and slot 0, which must not destroy an engine-owned document.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document_fixture.h"

namespace {

const std::string kNested = R"({"a":{"b":{"c":"1"}},"l":[{"n":"x"}]})";

TEST(LifecycleTest, NewDocumentIsEmpty) {
  CJSONParser document;
  EXPECT_EQ(document.MemberCount(), 0u);
  EXPECT_EQ(Text(document), "");
}

TEST(LifecycleTest, CopiesAreDeepAndIndependent) {
  CJSONParser original = Document(kNested);
  CJSONParser copy(original);
  ASSERT_EQ(copy.ReplaceString("a/b/c", "2"), PALVEX_SUCCESS);
  ASSERT_EQ(copy.Remove("l"), PALVEX_SUCCESS);
  EXPECT_EQ(Text(original), kNested);

  CJSONParser assigned = Document(R"({"z":"z"})");
  assigned = original;
  ASSERT_EQ(assigned.SetString("a/b/d", "3"), PALVEX_SUCCESS);
  EXPECT_EQ(Text(original), kNested);
  const CJSONParser& same = assigned;
  assigned = same;  // self-assignment keeps the tree
  EXPECT_EQ(assigned.MemberCount(), 2u);

  // The engine keeps documents in growable arrays: growth copies or moves them whole.
  std::vector<CJSONParser> documents;
  for (int i = 0; i < 5; ++i) documents.push_back(original);
  for (CJSONParser& document : documents) EXPECT_EQ(Text(document), kNested);
}

TEST(LifecycleTest, MovedFromDocumentIsEmptyAndUsable) {
  CJSONParser source = Document(kNested);
  CJSONParser target(std::move(source));
  EXPECT_EQ(Text(target), kNested);
  // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from state is what is tested.
  EXPECT_EQ(source.MemberCount(), 0u);
  uint32_t needed = 0;
  EXPECT_EQ(source.Serialize(nullptr, 0, &needed), PALVEX_ERROR_NO_DATA);
  std::string text;
  EXPECT_EQ(source.GetString("a", text), PALVEX_ERROR_NOT_FOUND);
  source.Clear();
  EXPECT_EQ(source.SetString("x", "1"), PALVEX_SUCCESS);
  EXPECT_EQ(Text(source), R"({"x":"1"})");

  CJSONParser other;
  other = std::move(target);
  EXPECT_EQ(Text(other), kNested);
  EXPECT_EQ(target.Parse(ByteBuffer(std::string(R"({"y":"2"})"))), PALVEX_SUCCESS);
  EXPECT_EQ(Text(target), R"({"y":"2"})");
}

TEST(LifecycleTest, ClearEmptiesTheWholeTree) {
  CJSONParser document = Document(kNested);
  IJSONParser& host = document;
  host.Clear();
  EXPECT_EQ(document.MemberCount(), 0u);
  host.Clear();  // clearing an empty document is harmless
  EXPECT_EQ(document.SetString("a", "1"), PALVEX_SUCCESS);
}

TEST(LifecycleTest, SlotZeroReturnsTheObjectAndDestroysNothing) {
  CJSONParser document = Document(kNested);
  IJSONParser& host = document;
  EXPECT_EQ(host.DeletingDestructor(1), &document);
  EXPECT_EQ(host.DeletingDestructor(0), &document);
  EXPECT_EQ(Text(document), kNested);
}

}  // namespace
