// The document's JSON reader: picojson's grammar, read straight from a byte range into
// picojson values. It accepts and refuses exactly the texts picojson's own parse accepts
// and refuses and builds the same values; it is faster because it scans runs of bytes
// instead of one character at a time, builds each array at its final size, appends
// members that arrive in key order without a search, and builds its values of the
// storage of the document it replaces instead of freeing that and allocating anew.
#ifndef PALVEX_JSON_JSON_READER_H
#define PALVEX_JSON_JSON_READER_H

#include <cstdint>
#include <map>
#include <string>

namespace picojson {
class value;
}

/// Reads the first JSON value in [begin, end) into `out` (the bytes behind it are not
/// looked at). Returns false where picojson's parse reports a syntax error, `out` then
/// holding a partial value. Throws what picojson's parse throws: std::overflow_error for
/// a number beyond the range of a double, std::bad_alloc. Recurses once per nested array
/// or object, as picojson does: callers limit the nesting first (`previous` too).
///
/// What `out` held, and the members of `previous` when given (emptied first, whatever
/// the outcome), lend their storage to the values read: a string, array or object to
/// one of the same kind at the same place, object members in order; what is not needed
/// is freed. Neither may hold the text being read.
bool ReadJsonValue(const uint8_t* begin, const uint8_t* end, picojson::value& out,
                   std::map<std::string, picojson::value>* previous = nullptr);

#endif  // PALVEX_JSON_JSON_READER_H
