#include "commands/transmit_status_parser.h"

#include "commands/function_code.h"
#include "palvex/palvex.h"

namespace {

// A status byte always has these bits clear; a byte with either set is something else.
constexpr uint8_t kStatusByteFixedBits = 0x80 | 0x10;

}  // namespace

int32_t CTransmitStatusParser::Parse(const ByteBuffer& reply) {
  data.Clear();
  if (reply.Empty()) return PALVEX_ERROR_NO_DATA;
  switch (function) {
    case kFunctionStatusByte:
      if (reply.Size() != 1 || (reply[0] & kStatusByteFixedBits) != 0) {
        return PALVEX_ERROR_MALFORMED;
      }
      data.Append(reply[0]);
      return PALVEX_SUCCESS;
    case kFunctionStatusText:
      if (reply.Size() < 2 || reply[0] != 0x37 || reply[1] != 0x42) {
        return PALVEX_ERROR_MALFORMED;
      }
      return TakeToTerminator(reply, 2);
    default: return PALVEX_ERROR_NOT_FOUND;
  }
}
