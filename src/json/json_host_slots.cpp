// Slots 2 to 9, the host's forms: argument checks, then the engine's form eight slots
// further on, then the caller's buffer. Each first tests its pointers and lengths in
// order and answers the first failed test with -5000, touching nothing.
#include "json/json_parser.h"

#include <cstring>
#include <limits>
#include <string>

#include "json/guarded.h"

namespace {

// Stores the size a text needs and copies it when the caller's buffer can take it: -5001
// (size stored) for a buffer too small, -5000 for a missing buffer that would be big
// enough. `terminated` adds the zero byte that GetString writes after the text (and
// GetArrayString counts without writing); `clear` zeroes the whole buffer first.
int32_t Deliver(const void* text, size_t textLength, bool terminated, bool clear, void* buffer,
                uint32_t size, uint32_t* needed) {
  const size_t length = textLength + (terminated ? 1 : 0);
  // A size the 32-bit output cannot carry could only be stored truncated.
  if (length > std::numeric_limits<uint32_t>::max()) return PALVEX_ERROR_UNSUPPORTED;
  *needed = static_cast<uint32_t>(length);
  if (size < length) return PALVEX_ERROR_BUFFER_TOO_SMALL;
  if (buffer == nullptr || size == 0) return PALVEX_ERROR_INVALID_ARGUMENT;
  if (clear) std::memset(buffer, 0, size);
  if (textLength != 0) std::memcpy(buffer, text, textLength);
  return PALVEX_SUCCESS;
}

}  // namespace

int32_t CJSONParser::Parse(const uint8_t* data, uint32_t length) {
  if (data == nullptr || length == 0) return PALVEX_ERROR_INVALID_ARGUMENT;
  // Parsed where the host's bytes are, without a copy.
  return ParseText(data, data + length);
}

int32_t CJSONParser::Serialize(uint8_t* buffer, uint32_t size, uint32_t* needed) {
  if (needed == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  // A size query builds the text and keeps it; the fill that follows copies the kept
  // text and drops it. Nothing can change the document in between without dropping it.
  if (!hasKeptText) {
    const int32_t built = SerializeText(keptText);
    if (built != PALVEX_SUCCESS) return built;
    hasKeptText = true;
  }
  const int32_t result =
      Deliver(keptText.data(), keptText.size(), false, false, buffer, size, needed);
  // Kept only for the fill a refused call asks for.
  if (result != PALVEX_ERROR_BUFFER_TOO_SMALL && result != PALVEX_ERROR_INVALID_ARGUMENT) {
    DropKeptText();
  }
  return result;
}

int32_t CJSONParser::GetString(const char* key, uint32_t keyLength, char* buffer, uint32_t size,
                               uint32_t* needed) {
  if (key == nullptr || keyLength == 0 || needed == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  if (MemberCount() == 0) return PALVEX_ERROR_NO_DATA;
  return Guarded([&]() -> int32_t {
    // The key is read up to its zero byte; its length was only tested above.
    std::string text;
    const int32_t result = GetString(std::string(key), text);
    if (result != PALVEX_SUCCESS) return result;
    return Deliver(text.data(), text.size(), true, true, buffer, size, needed);
  });
}

int32_t CJSONParser::GetArraySize(const char* key, uint32_t keyLength, int32_t* count) {
  if (key == nullptr || keyLength == 0 || count == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  *count = 0;
  return Guarded([&]() -> int32_t { return GetArraySize(std::string(key), count); });
}

int32_t CJSONParser::GetArrayString(const char* key, uint32_t keyLength, uint32_t index,
                                    const char* subKey, uint32_t subKeyLength, char* buffer,
                                    uint32_t size, uint32_t* needed) {
  if (key == nullptr || keyLength == 0 || subKey == nullptr || subKeyLength == 0 ||
      needed == nullptr) {
    return PALVEX_ERROR_INVALID_ARGUMENT;
  }
  return Guarded([&]() -> int32_t {
    std::string text;
    const int32_t result = GetArrayString(std::string(key), index, std::string(subKey), text);
    if (result != PALVEX_SUCCESS) return result;
    // The needed size counts a zero byte that is not written; the buffer is not cleared.
    return Deliver(text.data(), text.size(), true, false, buffer, size, needed);
  });
}

int32_t CJSONParser::ReplaceString(const char* key, uint32_t keyLength, const char* value,
                                   uint32_t valueLength) {
  if (key == nullptr || keyLength == 0 || value == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  return Guarded([&]() -> int32_t {
    return ReplaceString(std::string(key, keyLength), std::string(value, valueLength));
  });
}

int32_t CJSONParser::SetString(const char* key, uint32_t keyLength, const char* value,
                               uint32_t valueLength) {
  if (key == nullptr || keyLength == 0 || value == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  return Guarded([&]() -> int32_t {
    return SetString(std::string(key, keyLength), std::string(value, valueLength));
  });
}

int32_t CJSONParser::Remove(const char* key, uint32_t keyLength) {
  if (key == nullptr || keyLength == 0) return PALVEX_ERROR_INVALID_ARGUMENT;
  return Guarded([&]() -> int32_t { return Remove(std::string(key, keyLength)); });
}
