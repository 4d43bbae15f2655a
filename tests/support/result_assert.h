// Equality checks of result codes and port statuses that say what they saw by name, so
// that a failure reads "Load(rig.Handle(), 0): expected PALVEX_ERROR_TIMEOUT (-64), got
// PALVEX_SUCCESS (1)" rather than two bare numbers. The expected value comes first. A
// parser's 2, which has no public name, is shown by its name in the commands layer.
//
// Usage:
//   EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, rig.engine.Load(0));
//   ASSERT_RESULT(PALVEX_SUCCESS, Load(rig.Handle(), 0)) << "the next Load";
//   EXPECT_PORT_STATUS(PALVEX_PORT_TIMEOUT, port.Read(buffer, size, &count, 100));
#ifndef PALVEX_TESTS_SUPPORT_RESULT_ASSERT_H
#define PALVEX_TESTS_SUPPORT_RESULT_ASSERT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "commands/parser.h"
#include "palvex/palvex.h"
#include "palvex/port.h"

/// "PALVEX_ERROR_TIMEOUT (-64)"; "kParseMoreBlocks (2)".
inline std::string ResultWithName(int32_t code) {
  const char* name = code == kParseMoreBlocks ? "kParseMoreBlocks" : palvex_result_name(code);
  return std::string(name) + " (" + std::to_string(code) + ")";
}

/// "PALVEX_PORT_TIMEOUT (0x80000003)".
inline std::string PortStatusWithName(uint32_t status) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
  return std::string(palvex_port_status_name(status)) + " (" + hex + ")";
}

/// Predicate formatter of EXPECT_RESULT and ASSERT_RESULT.
inline ::testing::AssertionResult ResultIs(const char* /*expectedText*/, const char* actualText,
                                           int32_t expected, int32_t actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actualText << ": expected " << ResultWithName(expected)
                                       << ", got " << ResultWithName(actual);
}

/// Predicate formatter of EXPECT_PORT_STATUS and ASSERT_PORT_STATUS.
inline ::testing::AssertionResult PortStatusIs(const char* /*expectedText*/, const char* actualText,
                                               uint32_t expected, uint32_t actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actualText << ": expected " << PortStatusWithName(expected) << ", got "
         << PortStatusWithName(actual);
}

#define EXPECT_RESULT(expected, actual) EXPECT_PRED_FORMAT2(ResultIs, expected, actual)
#define ASSERT_RESULT(expected, actual) ASSERT_PRED_FORMAT2(ResultIs, expected, actual)
#define EXPECT_PORT_STATUS(expected, actual) EXPECT_PRED_FORMAT2(PortStatusIs, expected, actual)
#define ASSERT_PORT_STATUS(expected, actual) ASSERT_PRED_FORMAT2(PortStatusIs, expected, actual)

#endif  // PALVEX_TESTS_SUPPORT_RESULT_ASSERT_H
