#include "json/nesting_scan.h"

namespace {

bool IsJsonSpace(uint8_t byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

}  // namespace

bool FirstObjectNestsWithin(const uint8_t* begin, const uint8_t* end, size_t limit) {
  const uint8_t* at = begin;
  while (at != end && IsJsonSpace(*at)) ++at;
  if (at == end || *at != '{') return false;

  size_t depth = 0;
  bool inString = false;
  for (; at != end; ++at) {
    const uint8_t byte = *at;
    if (inString) {
      if (byte == '\\') {
        // The escaped byte cannot end the string; "\u" digits are no brackets either.
        if (++at == end) break;
      } else if (byte == '"') {
        inString = false;
      }
      continue;
    }
    switch (byte) {
      case '"': inString = true; break;
      case '{':
      case '[':
        if (++depth > limit) return false;
        break;
      case '}':
      case ']':
        // A mismatched closer is the parser's to refuse; the count only has to follow
        // the nesting of a well-formed prefix, which is all the parser recurses into.
        if (--depth == 0) return true;
        break;
      default: break;
    }
  }
  return true;
}
