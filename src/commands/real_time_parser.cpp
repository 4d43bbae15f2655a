#include "commands/real_time_parser.h"

#include <cstddef>

#include "commands/function_code.h"
#include "palvex/palvex.h"

namespace {

constexpr uint8_t kFrameStart = 0x37;  // "7"

struct Identifier {
  const uint8_t* bytes;
  size_t size;
};

constexpr uint8_t kIdentifierSettingMode[] = {0x5C};
constexpr uint8_t kIdentifier8[] = {0x25};
constexpr uint8_t kIdentifier102[] = {0x4D, 0x43};

// The identifier that follows 0x37 in the answer to `function`; size 0 when the code is
// not one this parser knows.
Identifier IdentifierFor(uint8_t function) {
  switch (function) {
    case kFunctionSettingMode: return {kIdentifierSettingMode, sizeof kIdentifierSettingMode};
    case kFunctionRealTime8: return {kIdentifier8, sizeof kIdentifier8};
    case kFunctionRealTime102: return {kIdentifier102, sizeof kIdentifier102};
    default: return {nullptr, 0};
  }
}

}  // namespace

int32_t CRealTimeParser::Parse(const ByteBuffer& reply) {
  data.Clear();
  if (reply.Empty()) return PALVEX_ERROR_NO_DATA;
  const Identifier identifier = IdentifierFor(function);
  if (identifier.size == 0) return PALVEX_ERROR_NOT_FOUND;

  const size_t size = reply.Size();
  size_t at = 0;
  while (at < size && reply[at] != kFrameStart) ++at;
  if (at == size) return PALVEX_ERROR_MALFORMED;

  // Only the first 0x37 counts: a wrong identifier there fails the reply even when a
  // good frame follows later.
  ++at;
  for (size_t i = 0; i < identifier.size; ++i, ++at) {
    if (at >= size || reply[at] != identifier.bytes[i]) return PALVEX_ERROR_MALFORMED;
  }
  if (at >= size) return PALVEX_ERROR_MALFORMED;
  return TakeToTerminator(reply, at);
}
