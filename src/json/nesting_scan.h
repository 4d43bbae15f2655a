// A look at a JSON text before it is read. The reader (json_reader.h), like picojson,
// recurses once per nested array or object and limits the nesting of arrays only, so a
// text of many nested objects would overflow the stack; this scan, which does not
// recurse, refuses such a text first.
#ifndef PALVEX_JSON_NESTING_SCAN_H
#define PALVEX_JSON_NESTING_SCAN_H

#include <cstddef>
#include <cstdint>

/// True when the text in [begin, end) starts, after JSON white space, with "{" and the
/// nesting of objects and arrays counted together (the first object being 1) stays
/// within `limit` up to where that object closes. Brackets inside strings do not count;
/// the bytes behind the first object are not looked at (the parser ignores them). A text
/// that is malformed in other ways may pass: the parser refuses it.
bool FirstObjectNestsWithin(const uint8_t* begin, const uint8_t* end, size_t limit);

#endif  // PALVEX_JSON_NESTING_SCAN_H
