// CJSONParser: the engine's JSON document on picojson. Slots 1 to 9 are the host's
// operations (see palvex/json_parser.h); slots 10 to 17 are the engine's forms, which
// slots 2 to 9 call eight slots further on.
//
// No exception leaves an operation: memory exhaustion is answered with
// PALVEX_ERROR_UNSUPPORTED (-9999, unspecified failure) and the document left as it was
// (Parse leaves it empty).
//
// The host's Serialize (slot 3) keeps the text it built for a size query until the fill
// that follows, so the two calls of the size protocol serialize once; the fill, and every
// operation that may change the document, drops it. Like everything else here, this is
// not safe for concurrent calls on one document.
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

/// Deepest nesting of objects and arrays together that a document may hold: Parse
/// refuses deeper texts and SetString longer paths, so that copying, serializing and
/// destroying a document (all recursive in picojson) stay shallow. The root counts as 1.
constexpr size_t kJsonMaxDepth = 100;

// Held by value in the engine and never destroyed through a base pointer, so it declares
// no virtual destructor (see palvex/json_parser.h for slot 0).
class CJSONParser final : public IJSONParser {
 public:
  /// The same type as picojson::object, named here without picojson's header.
  using Members = std::map<std::string, picojson::value>;

  CJSONParser();
  CJSONParser(const CJSONParser& other);
  CJSONParser& operator=(const CJSONParser& other);
  // A moved-from document is empty and fully usable.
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
  /// The root's members; creates the root when a move has taken it. May throw
  /// std::bad_alloc, so only guarded operations call it.
  Members& Root();
  /// Slot 10's work on the bytes [begin, end), which need not live in a ByteBuffer.
  int32_t ParseText(const uint8_t* begin, const uint8_t* end);
  /// The compact text of a document with members into `text` (-6000 without members).
  int32_t SerializeText(std::string& text);
  /// Forgets the text kept for the host's Serialize, freeing it.
  void DropKeptText() noexcept;

  std::unique_ptr<picojson::value> root;  // an object, or null after a move (then empty)
  std::string keptText;                   // slot 3's text between size query and fill
  bool hasKeptText = false;
};

#endif  // PALVEX_JSON_JSON_PARSER_H
