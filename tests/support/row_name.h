// Names for the rows of parameterised tests, so that test lists and `ctest` lines read
// "Answers/ReceiveEndTest.EndsWithTheExpectedCode/SilenceTimesOut" rather than a dump of
// the row's bytes.
//
// Usage:
//   struct EndCase { const char* name; ... };
//   INSTANTIATE_TEST_SUITE_P(Answers, ReceiveEndTest, ::testing::Values(...), RowName());
//   INSTANTIATE_TEST_SUITE_P(Starts, WrapTest, ::testing::Values(0u, 0xFFFFFFFFu),
//                            [](const auto& info) { return HexName(info.param); });
#ifndef PALVEX_TESTS_SUPPORT_ROW_NAME_H
#define PALVEX_TESTS_SUPPORT_ROW_NAME_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

/// Names each row by its `name` member (letters, digits and '_' only, as GoogleTest wants).
struct RowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};

/// "x" and eight hexadecimal digits: a name for a row that is a 32-bit value.
inline std::string HexName(uint32_t value) {
  char name[16];
  std::snprintf(name, sizeof name, "x%08X", static_cast<unsigned>(value));
  return name;
}

#endif  // PALVEX_TESTS_SUPPORT_ROW_NAME_H
