// Splitting key paths into elements: at the first "/", a "/" at the very end ignored,
// leading and doubled "/" giving empty elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/key_path.h"

namespace {

std::vector<std::string> Elements(const std::string& path) {
  std::vector<std::string> out;
  KeyPath elements(path);
  for (;;) {
    out.emplace_back(elements.Head());
    if (elements.AtLast()) return out;
    elements.Next();
  }
}

TEST(KeyPathTest, SplitsIntoElements) {
  using List = std::vector<std::string>;
  const struct Case {
    std::string path;
    List expected;
  } cases[] = {
      {"Model", {"Model"}},
      {"a/b/c", {"a", "b", "c"}},
      {"a/", {"a"}},  // one "/" at the end is ignored
      {"a/b/", {"a", "b"}},
      {"a//", {"a", ""}},  // ...but only one
      {"/a", {"", "a"}},   // a leading "/" gives an empty element
      {"a//b", {"a", "", "b"}},
      {"/", {""}},
      {"", {""}},
      {std::string("a\0b/c", 5), {std::string("a\0b", 3), "c"}},  // zero bytes are name bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Elements(c.path)) << '"' << c.path << '"';
  }
}

}  // namespace
