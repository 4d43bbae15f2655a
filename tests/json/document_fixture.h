// Helpers for the document tests: build a document from a text, read it back as text,
// and call the host's slots with std::string keys and values.
#ifndef PALVEX_TESTS_JSON_DOCUMENT_FIXTURE_H
#define PALVEX_TESTS_JSON_DOCUMENT_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "json/json_parser.h"
#include "palvex/palvex.h"
#include "support/result_assert.h"

inline uint32_t Length(const std::string& text) { return static_cast<uint32_t>(text.size()); }

/// The document's compact text through slot 11; "" for an empty document.
inline std::string Text(CJSONParser& document) {
  ByteBuffer text;
  document.Serialize(text);
  return text.ToString();
}

/// A document parsed from `text` through slot 10; the parse must succeed.
inline CJSONParser Document(const std::string& text) {
  CJSONParser document;
  EXPECT_RESULT(PALVEX_SUCCESS, document.Parse(ByteBuffer(text))) << text;
  return document;
}

// Slots 7, 8 and 9 with exactly the bytes of `key` and `value`.
inline int32_t HostReplace(IJSONParser& document, const std::string& key,
                           const std::string& value) {
  return document.ReplaceString(key.data(), Length(key), value.data(), Length(value));
}
inline int32_t HostSet(IJSONParser& document, const std::string& key, const std::string& value) {
  return document.SetString(key.data(), Length(key), value.data(), Length(value));
}
inline int32_t HostRemove(IJSONParser& document, const std::string& key) {
  return document.Remove(key.data(), Length(key));
}

/// `count` copies of `piece`.
inline std::string Repeat(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

#endif  // PALVEX_TESTS_JSON_DOCUMENT_FIXTURE_H
