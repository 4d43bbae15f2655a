// A document's text as a host reads it: Serialize asked for the size, then for the text.
#ifndef PALVEX_TESTS_SUPPORT_DOCUMENT_TEXT_H
#define PALVEX_TESTS_SUPPORT_DOCUMENT_TEXT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "palvex/json_parser.h"
#include "palvex/palvex.h"
#include "support/result_assert.h"

/// The serialized text of `document`; "" when it has nothing to serialize (the size query
/// answers anything but PALVEX_ERROR_BUFFER_TOO_SMALL). The second call must succeed.
inline std::string DocumentText(IJSONParser* document) {
  uint32_t needed = 0;
  if (document->Serialize(nullptr, 0, &needed) != PALVEX_ERROR_BUFFER_TOO_SMALL) return "";
  std::vector<uint8_t> text(needed);
  EXPECT_RESULT(PALVEX_SUCCESS, document->Serialize(text.data(), needed, &needed));
  return std::string(text.begin(), text.end());
}

#endif  // PALVEX_TESTS_SUPPORT_DOCUMENT_TEXT_H
