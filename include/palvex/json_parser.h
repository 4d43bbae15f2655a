// The JSON document object that GetJOSNParser and GetBlockDataInfo hand to the host.
//
// A document holds one JSON object (its root is always an object, members kept in
// ascending byte order of their names). Values are addressed by key paths: member names
// separated by "/", split at the first "/"; a "/" at the very end is ignored; paths never
// index into arrays. The engine owns every document it hands out: never destroy one.
//
// Binary layout: hosts call these operations through the table, slot n being entry n.
// Slot 0 stands for the one-entry deleting destructor of 32-bit Windows compilers (see
// palvex/port.h for why it is not a C++ destructor); it does nothing on engine documents.
//
// Buffer protocol (Serialize, GetString, GetArrayString): call first with a null buffer
// and size 0; the answer is PALVEX_ERROR_BUFFER_TOO_SMALL with the needed size stored.
// When the lookup itself fails, the needed size is not touched.
#ifndef PALVEX_JSON_PARSER_H
#define PALVEX_JSON_PARSER_H

#include <cstdint>

#include "palvex/palvex.h"

class IJSONParser {
 public:
  /// Slot 0: stands for the deleting destructor; a no-op on the engine's documents.
  virtual void* DeletingDestructor(uint32_t flags) = 0;

  /// Slot 1. Removes every member.
  virtual void Clear() = 0;

  /// Slot 2. Replaces the document with the JSON object in `length` bytes at `data`
  /// (bytes after the first complete value are ignored). 1; -5000 for null data or
  /// length 0 (document kept); -9991 for a malformed text, a top-level value that is not
  /// an object, or nesting deeper than 100 (document left empty).
  virtual int32_t Parse(const uint8_t* data, uint32_t length) = 0;

  /// Slot 3. Writes the compact JSON text, without a terminating zero, into `buffer`;
  /// `*needed` receives its length. -6000 for an empty document.
  virtual int32_t Serialize(uint8_t* buffer, uint32_t size, uint32_t* needed) = 0;

  /// Slot 4. Copies the string at the zero-terminated key path into `buffer`, zero
  /// terminated and the rest of the buffer cleared; `*needed` receives its length + 1.
  /// `keyLength` is only tested for being non-zero. -6000 for an empty document, -9995
  /// for a missing member, -5000 for a value that is not a string.
  virtual int32_t GetString(const char* key, uint32_t keyLength, char* buffer, uint32_t size,
                            uint32_t* needed) = 0;

  /// Slot 5. Stores the element count of the array at the zero-terminated key path.
  virtual int32_t GetArraySize(const char* key, uint32_t keyLength, int32_t* count) = 0;

  /// Slot 6. Copies the string at the zero-terminated `subKey` path inside element
  /// `index` of the array at `key`, with no terminating zero and without clearing the
  /// buffer; `*needed` receives its length + 1. An index past the end gives 1 with
  /// `*needed` 1 and nothing written.
  virtual int32_t GetArrayString(const char* key, uint32_t keyLength, uint32_t index,
                                 const char* subKey, uint32_t subKeyLength, char* buffer,
                                 uint32_t size, uint32_t* needed) = 0;

  /// Slot 7. Replaces the string at the key path (exactly `keyLength` bytes) with
  /// `valueLength` bytes. -6000 on an empty document, -9995 when missing, -5000 when the
  /// member does not hold a string.
  virtual int32_t ReplaceString(const char* key, uint32_t keyLength, const char* value,
                                uint32_t valueLength) = 0;

  /// Slot 8. Creates a string at the key path, with the objects on the way. Never
  /// overwrites: -5000 when the last member exists.
  virtual int32_t SetString(const char* key, uint32_t keyLength, const char* value,
                            uint32_t valueLength) = 0;

  /// Slot 9. Removes the member at the key path with everything it holds.
  virtual int32_t Remove(const char* key, uint32_t keyLength) = 0;

 protected:
  ~IJSONParser() = default;
};

#endif  // PALVEX_JSON_PARSER_H
