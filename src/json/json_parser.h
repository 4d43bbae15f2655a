// CJSONParser: the engine's JSON document on picojson. Slots 1 to 9 are the host's
// operations (see palvex/json_parser.h); slots 10 to 17 are the engine's forms, which
// slots 2 to 9 call eight slots further on.
#ifndef PALVEX_JSON_JSON_PARSER_H
#define PALVEX_JSON_JSON_PARSER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "common/byte_buffer.h"
#include "palvex/json_parser.h"

namespace picojson {
class value;
}

/// Deepest nesting of objects and arrays together that Parse accepts.
constexpr size_t kJsonMaxDepth = 100;

// Held by value in the engine and never destroyed through a base pointer, so it declares
// no virtual destructor (see palvex/json_parser.h for slot 0).
class CJSONParser final : public IJSONParser {
 public:
  CJSONParser();
  CJSONParser(const CJSONParser& other);
  CJSONParser& operator=(const CJSONParser& other);
  CJSONParser(CJSONParser&& other) noexcept;
  CJSONParser& operator=(CJSONParser&& other) noexcept;
  ~CJSONParser();

  // Slots 0 to 9.
  void* DeletingDestructor(uint32_t flags) override;
  void Clear() override;
  int32_t Parse(const uint8_t* data, uint32_t length) override;
  int32_t Serialize(uint8_t* buffer, uint32_t size, uint32_t* needed) override;
  int32_t GetString(const char* key, uint32_t keyLength, char* buffer, uint32_t size,
                    uint32_t* needed) override;
  int32_t GetArraySize(const char* key, uint32_t keyLength, int32_t* count) override;
  int32_t GetArrayString(const char* key, uint32_t keyLength, uint32_t index, const char* subKey,
                         uint32_t subKeyLength, char* buffer, uint32_t size,
                         uint32_t* needed) override;
  int32_t ReplaceString(const char* key, uint32_t keyLength, const char* value,
                        uint32_t valueLength) override;
  int32_t SetString(const char* key, uint32_t keyLength, const char* value,
                    uint32_t valueLength) override;
  int32_t Remove(const char* key, uint32_t keyLength) override;

  // Slots 10 to 17.
  virtual int32_t Parse(const ByteBuffer& text);
  virtual int32_t Serialize(ByteBuffer& text);
  virtual int32_t GetString(const std::string& path, std::string& text);
  virtual int32_t GetArraySize(const std::string& path, int32_t* count);
  virtual int32_t GetArrayString(const std::string& path, uint32_t index,
                                 const std::string& subPath, std::string& text);
  virtual int32_t ReplaceString(const std::string& path, const std::string& value);
  virtual int32_t SetString(const std::string& path, const std::string& value);
  virtual int32_t Remove(const std::string& path);

  /// Number of members of the root object (nested members are not counted).
  size_t MemberCount() const;

 private:
  std::unique_ptr<picojson::value> root;  // always holds an object
};

#endif  // PALVEX_JSON_JSON_PARSER_H
