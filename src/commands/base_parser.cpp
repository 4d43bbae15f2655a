#include "commands/base_parser.h"

#include <cstring>

#include "palvex/palvex.h"

uint8_t CBaseParser::GetFunction() { return function; }

void CBaseParser::SetFunction(uint8_t value) { function = value; }

int32_t CBaseParser::Parse(const ByteBuffer& /*reply*/) { return PALVEX_ERROR_UNSUPPORTED; }

int32_t CBaseParser::GetData(ByteBuffer* out) {
  if (out == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  out->Clear();
  if (data.Empty()) return PALVEX_ERROR_NO_DATA;
  *out = data;
  return PALVEX_SUCCESS;
}

int32_t CBaseParser::TakeToTerminator(const ByteBuffer& reply, size_t start) {
  const size_t size = reply.Size();
  // An answer normally ends in its 0x00, which settles the question without a scan.
  if (start >= size || (reply[size - 1] != 0x00 &&
                        std::memchr(reply.Data() + start, 0x00, size - start) == nullptr)) {
    return PALVEX_ERROR_MALFORMED;
  }
  // The printer ends the answer with the 0x00, so the last byte is the terminator. Bytes
  // that follow an earlier 0x00 are kept: they belong to the same receive.
  data.Append(reply.Data() + start, size - 1 - start);
  return PALVEX_SUCCESS;
}
