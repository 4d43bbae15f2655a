// Slots 10 and 11: the document from and to JSON text.
#include "json/json_parser.h"

#include <picojson.h>

#include <iterator>
#include <stdexcept>
#include <string>

#include "json/guarded.h"
#include "json/json_reader.h"
#include "json/nesting_scan.h"

int32_t CJSONParser::Parse(const ByteBuffer& text) {
  return ParseText(text.Data(), text.Data() + text.Size());
}

int32_t CJSONParser::ParseText(const uint8_t* begin, const uint8_t* end) {
  DropKeptText();
  if (begin == end) {
    Clear();
    return PALVEX_ERROR_NO_DATA;
  }
  const int32_t result = Guarded([&]() -> int32_t {
    // Also refuses a top-level value that is not an object: the root stays an object.
    if (!FirstObjectNestsWithin(begin, end, kJsonMaxDepth)) return PALVEX_ERROR_MALFORMED;

    // The members held so far are read into: their storage becomes the new values'.
    picojson::value parsed;
    bool read = false;
    try {
      // Stops after the first complete value; the bytes behind it are ignored.
      read = ReadJsonValue(begin, end, parsed, &Root());
    } catch (const std::overflow_error&) {
      return PALVEX_ERROR_MALFORMED;  // a number beyond the range of a double
    }
    if (!read || !parsed.is<picojson::object>()) return PALVEX_ERROR_MALFORMED;
    Root().swap(parsed.get<picojson::object>());
    return PALVEX_SUCCESS;
  });
  if (result != PALVEX_SUCCESS) Clear();  // a refused text leaves the document empty
  return result;
}

int32_t CJSONParser::Serialize(ByteBuffer& text) {
  text.Clear();
  std::string compact;
  const int32_t result = SerializeText(compact);
  if (result != PALVEX_SUCCESS) return result;
  return Guarded([&]() -> int32_t {
    text.Append(compact);
    return PALVEX_SUCCESS;
  });
}

int32_t CJSONParser::SerializeText(std::string& text) {
  text.clear();
  if (MemberCount() == 0) return PALVEX_ERROR_NO_DATA;
  const int32_t result = Guarded([&]() -> int32_t {
    root->serialize(std::back_inserter(text), false);
    return PALVEX_SUCCESS;
  });
  if (result != PALVEX_SUCCESS) text.clear();  // no half-written text
  return result;
}
