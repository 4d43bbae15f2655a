/**
 * @file palvex/json_parser.h
 * @brief The JSON document object that GetJOSNParser() and GetBlockDataInfo() hand to the
 *        host.
 *
 * Compiles as C (C11) and as C++. C++ hosts call the class IJSONParser's operations; C hosts
 * call through the table that the first member of the IJSONParser struct points to, passing
 * the document first. Both have the same binary layout.
 */
#ifndef PALVEX_JSON_PARSER_H
#define PALVEX_JSON_PARSER_H

#include <stddef.h>
#include <stdint.h>

#include "palvex/palvex.h"
#include "palvex/port.h"

/**
 * @defgroup palvex_json JSON document object
 * @brief JSON documents owned by the engine and used by the host through their table.
 *
 * A document holds one JSON object: its root is always an object, and members are kept in
 * ascending byte order of their names, which is also the order in which Serialize() writes
 * them. Values are addressed by key paths: member names separated by "/", split at the
 * first "/"; one "/" at the very end is ignored; a "/" at the start or two in a row give an
 * empty name, which matches nothing; paths never index into arrays (GetArrayString() reaches
 * elements by index). Only strings can be read, replaced and created by path; anything can
 * be removed.
 *
 * The engine owns every document it hands out: never destroy one, and stop using it when
 * palvex/palvex.h says it becomes invalid. A document has no lock: do not call it while
 * another thread calls it or runs an engine operation on the same engine.
 *
 * @section palvex_json_buffers Buffer protocol
 * Serialize(), GetString() and GetArrayString() write into the caller's buffer. Call first
 * with a null buffer and size 0: the answer is #PALVEX_ERROR_BUFFER_TOO_SMALL with the needed
 * size stored; allocate that much and call again. When the lookup itself fails, the needed
 * size is not touched.
 *
 * @section palvex_json_keys Key arguments
 * GetString(), GetArraySize() and GetArrayString() read their keys up to a terminating zero
 * byte; their length arguments are only tested for being non-zero. ReplaceString(),
 * SetString() and Remove() take exactly the given number of key bytes, no zero needed.
 *
 * @section palvex_json_results Result codes
 * - #PALVEX_SUCCESS: done.
 * - #PALVEX_ERROR_INVALID_ARGUMENT: a caller bug (a null pointer, a length 0, an empty path),
 *   or a value on the path is of the wrong kind (not an object on the way, not a string or
 *   array at the end).
 * - #PALVEX_ERROR_BUFFER_TOO_SMALL: allocate the needed size stored and call again.
 * - #PALVEX_ERROR_NO_DATA: the document is empty (or the input was).
 * - #PALVEX_ERROR_MALFORMED: the text is not a well-formed JSON object.
 * - #PALVEX_ERROR_NOT_FOUND: a name on the path is not there.
 * - #PALVEX_ERROR_UNSUPPORTED: memory ran out, or a size does not fit 32 bits; the
 *   document is left as it was (Parse() leaves it empty).
 *
 * No failing operation changes the document, except Parse(), which empties it first.
 * @{
 */

#ifdef __cplusplus
extern "C" {
#endif

PALVEX_TABLES_BEGIN

/**
 * @brief The document table for C: one function pointer per slot, in slot order.
 *
 * Each entry takes the document first: `doc->vtbl->Serialize(doc, buffer, size, &needed)`.
 * Arguments and results are those of the class IJSONParser's operation of the same name.
 */
typedef struct PalvexJSONParserVtbl {
  /** Slot 0: stands for the deleting destructor; a no-op on the engine's documents. Do not
   *  call it. */
  void *(PALVEX_THISCALL *DeletingDestructor)(IJSONParser *self, uint32_t flags);
  /** Slot 1: IJSONParser::Clear(). */
  void(PALVEX_THISCALL *Clear)(IJSONParser *self);
  /** Slot 2: IJSONParser::Parse(). */
  int32_t(PALVEX_THISCALL *Parse)(IJSONParser *self, const uint8_t *data, uint32_t length);
  /** Slot 3: IJSONParser::Serialize(). */
  int32_t(PALVEX_THISCALL *Serialize)(IJSONParser *self, uint8_t *buffer, uint32_t size,
                                      uint32_t *needed);
  /** Slot 4: IJSONParser::GetString(). */
  int32_t(PALVEX_THISCALL *GetString)(IJSONParser *self, const char *key, uint32_t keyLength,
                                      char *buffer, uint32_t size, uint32_t *needed);
  /** Slot 5: IJSONParser::GetArraySize(). */
  int32_t(PALVEX_THISCALL *GetArraySize)(IJSONParser *self, const char *key, uint32_t keyLength,
                                         int32_t *count);
  /** Slot 6: IJSONParser::GetArrayString(). */
  int32_t(PALVEX_THISCALL *GetArrayString)(IJSONParser *self, const char *key, uint32_t keyLength,
                                           uint32_t index, const char *subKey,
                                           uint32_t subKeyLength, char *buffer, uint32_t size,
                                           uint32_t *needed);
  /** Slot 7: IJSONParser::ReplaceString(). */
  int32_t(PALVEX_THISCALL *ReplaceString)(IJSONParser *self, const char *key, uint32_t keyLength,
                                          const char *value, uint32_t valueLength);
  /** Slot 8: IJSONParser::SetString(). */
  int32_t(PALVEX_THISCALL *SetString)(IJSONParser *self, const char *key, uint32_t keyLength,
                                      const char *value, uint32_t valueLength);
  /** Slot 9: IJSONParser::Remove(). */
  int32_t(PALVEX_THISCALL *Remove)(IJSONParser *self, const char *key, uint32_t keyLength);
} PalvexJSONParserVtbl;

PALVEX_TABLES_END

#ifndef __cplusplus
/** The document object in C: its first member points to the table. */
struct IJSONParser {
  const PalvexJSONParserVtbl *vtbl; /**< the document's table of operations */
};
#endif

#ifdef __cplusplus
}
#endif

/** @} */

PALVEX_STATIC_CHECK(offsetof(PalvexJSONParserVtbl, Clear) == 1 * sizeof(void *), "document slot 1");
PALVEX_STATIC_CHECK(offsetof(PalvexJSONParserVtbl, Parse) == 2 * sizeof(void *), "document slot 2");
PALVEX_STATIC_CHECK(offsetof(PalvexJSONParserVtbl, Serialize) == 3 * sizeof(void *),
                    "document slot 3");
PALVEX_STATIC_CHECK(offsetof(PalvexJSONParserVtbl, GetString) == 4 * sizeof(void *),
                    "document slot 4");
PALVEX_STATIC_CHECK(offsetof(PalvexJSONParserVtbl, GetArraySize) == 5 * sizeof(void *),
                    "document slot 5");
PALVEX_STATIC_CHECK(offsetof(PalvexJSONParserVtbl, GetArrayString) == 6 * sizeof(void *),
                    "document slot 6");
PALVEX_STATIC_CHECK(offsetof(PalvexJSONParserVtbl, ReplaceString) == 7 * sizeof(void *),
                    "document slot 7");
PALVEX_STATIC_CHECK(offsetof(PalvexJSONParserVtbl, SetString) == 8 * sizeof(void *),
                    "document slot 8");
PALVEX_STATIC_CHECK(offsetof(PalvexJSONParserVtbl, Remove) == 9 * sizeof(void *),
                    "document slot 9");
PALVEX_STATIC_CHECK(sizeof(PalvexJSONParserVtbl) == 10 * sizeof(void *),
                    "document table of ten slots");

#ifdef __cplusplus
/**
 * @brief A JSON document of the engine, for C++ hosts.
 * @ingroup palvex_json
 */
class IJSONParser {
 public:
  /** Slot 0: stands for the deleting destructor; a no-op on the engine's documents. Do not
   *  call it.
   *  @param[in] flags ignored.
   *  @return the document's address. */
  virtual void *DeletingDestructor(uint32_t flags) = 0;

  /** Slot 1: removes every member. */
  virtual void Clear() = 0;

  /** Slot 2: replaces the document with the JSON object in the text. Bytes after the first
   *  complete value are ignored; no terminating zero is needed.
   *  @param[in] data the JSON text.
   *  @param[in] length its length in bytes.
   *  @retval PALVEX_SUCCESS the document holds the object's members ("{}" leaves it empty).
   *  @retval PALVEX_ERROR_INVALID_ARGUMENT null @p data or @p length 0; document kept.
   *  @retval PALVEX_ERROR_MALFORMED not well-formed JSON, a top-level value that is not an
   *          object, or nesting deeper than 100; the document is left empty. */
  virtual int32_t Parse(const uint8_t *data, uint32_t length) = 0;

  /** Slot 3: writes the compact JSON text (no white space, members in name order) without a
   *  terminating zero. Bytes of the buffer after the text keep their contents.
   *  @param[out] buffer receives the text; may be null to learn the size.
   *  @param[in] size capacity of @p buffer.
   *  @param[out] needed receives the text's length.
   *  @retval PALVEX_SUCCESS the text was written.
   *  @retval PALVEX_ERROR_BUFFER_TOO_SMALL @p size is below @p *needed.
   *  @retval PALVEX_ERROR_NO_DATA the document is empty; @p *needed not written.
   *  @retval PALVEX_ERROR_INVALID_ARGUMENT null @p needed, or a null @p buffer with a large
   *          enough @p size. */
  virtual int32_t Serialize(uint8_t *buffer, uint32_t size, uint32_t *needed) = 0;

  /** Slot 4: copies the string at a key path, zero terminated, the rest of the buffer
   *  cleared.
   *  @param[in] key the key path, zero terminated.
   *  @param[in] keyLength only tested for being non-zero.
   *  @param[out] buffer receives the string; may be null to learn the size.
   *  @param[in] size capacity of @p buffer.
   *  @param[out] needed receives the string's length + 1.
   *  @retval PALVEX_SUCCESS the string was copied.
   *  @retval PALVEX_ERROR_BUFFER_TOO_SMALL @p size is below @p *needed.
   *  @retval PALVEX_ERROR_NO_DATA the document is empty.
   *  @retval PALVEX_ERROR_NOT_FOUND a name on the path is not there.
   *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null pointer or length 0, or the value is not a
   *          string. */
  virtual int32_t GetString(const char *key, uint32_t keyLength, char *buffer, uint32_t size,
                            uint32_t *needed) = 0;

  /** Slot 5: counts the elements of the array at a key path.
   *  @param[in] key the key path, zero terminated.
   *  @param[in] keyLength only tested for being non-zero.
   *  @param[out] count receives the element count; 0 after a failed lookup.
   *  @retval PALVEX_SUCCESS counted.
   *  @retval PALVEX_ERROR_NOT_FOUND a name on the path is not there.
   *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null pointer or length 0, or the value is not
   *          an array. */
  virtual int32_t GetArraySize(const char *key, uint32_t keyLength, int32_t *count) = 0;

  /** Slot 6: copies the string at a key path inside one element (an object) of an array.
   *  Writes no terminating zero and does not clear the rest of the buffer: the text's length
   *  is @p *needed - 1.
   *  @param[in] key the array's key path, zero terminated.
   *  @param[in] keyLength only tested for being non-zero.
   *  @param[in] index the element, counted from 0. Past the end: #PALVEX_SUCCESS with
   *             @p *needed 1 and nothing written.
   *  @param[in] subKey the key path inside the element, zero terminated.
   *  @param[in] subKeyLength only tested for being non-zero.
   *  @param[out] buffer receives the string; may be null to learn the size.
   *  @param[in] size capacity of @p buffer.
   *  @param[out] needed receives the string's length + 1.
   *  @retval PALVEX_SUCCESS the string was copied.
   *  @retval PALVEX_ERROR_BUFFER_TOO_SMALL @p size is below @p *needed.
   *  @retval PALVEX_ERROR_NOT_FOUND a name on either path is not there (also on an empty
   *          document).
   *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null pointer or length 0, or a value of the
   *          wrong kind (not an array, an element not an object, not a string). */
  virtual int32_t GetArrayString(const char *key, uint32_t keyLength, uint32_t index,
                                 const char *subKey, uint32_t subKeyLength, char *buffer,
                                 uint32_t size, uint32_t *needed) = 0;

  /** Slot 7: replaces the string at a key path; the member keeps its name and place.
   *  @param[in] key the key path (exactly @p keyLength bytes).
   *  @param[in] keyLength number of key bytes.
   *  @param[in] value the new string (exactly @p valueLength bytes, zeros included).
   *  @param[in] valueLength number of value bytes; 0 for an empty string.
   *  @retval PALVEX_SUCCESS replaced.
   *  @retval PALVEX_ERROR_NO_DATA the document is empty.
   *  @retval PALVEX_ERROR_NOT_FOUND a name on the path is not there.
   *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null pointer, @p keyLength 0, or the member
   *          does not hold a string. */
  virtual int32_t ReplaceString(const char *key, uint32_t keyLength, const char *value,
                                uint32_t valueLength) = 0;

  /** Slot 8: creates a string at a key path, with the objects on the way. Never overwrites.
   *  @param[in] key the key path (exactly @p keyLength bytes).
   *  @param[in] keyLength number of key bytes.
   *  @param[in] value the string (exactly @p valueLength bytes).
   *  @param[in] valueLength number of value bytes; 0 for an empty string.
   *  @retval PALVEX_SUCCESS created.
   *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null pointer, @p keyLength 0, the last member
   *          exists already (use ReplaceString()), a member on the way is not an object, or
   *          the path has more than 100 names (the nesting limit of Parse()). */
  virtual int32_t SetString(const char *key, uint32_t keyLength, const char *value,
                            uint32_t valueLength) = 0;

  /** Slot 9: removes the member at a key path with everything it holds.
   *  @param[in] key the key path (exactly @p keyLength bytes).
   *  @param[in] keyLength number of key bytes.
   *  @retval PALVEX_SUCCESS removed.
   *  @retval PALVEX_ERROR_NOT_FOUND a name on the path is not there.
   *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null @p key, @p keyLength 0, or a member on the
   *          way is not an object. */
  virtual int32_t Remove(const char *key, uint32_t keyLength) = 0;

 protected:
  /** Not virtual: slot 0 stands for the destructor (see @ref palvex_port_layout). */
  ~IJSONParser() = default;
};

PALVEX_STATIC_CHECK(sizeof(IJSONParser) == sizeof(void *),
                    "IJSONParser holds its table pointer only");
#endif

#endif /* PALVEX_JSON_PARSER_H */
