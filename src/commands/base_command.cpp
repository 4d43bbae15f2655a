#include "commands/base_command.h"

#include "palvex/palvex.h"

int32_t CBaseCommand::Build(uint8_t /*function*/, uint8_t /*m*/, const ByteBuffer* /*data*/) {
  bytes.Clear();
  return PALVEX_ERROR_UNSUPPORTED;
}

int32_t CBaseCommand::GetBytes(ByteBuffer* out) {
  if (out == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  out->Clear();
  if (bytes.Empty()) return PALVEX_ERROR_NO_DATA;
  *out = bytes;
  return PALVEX_SUCCESS;
}

const ByteBuffer* CBaseCommand::BuiltBytes(ByteBuffer* /*scratch*/) {
  return bytes.Empty() ? nullptr : &bytes;
}

int32_t CBaseCommand::AppendFrame(const ByteBuffer& header, uint8_t function,
                                  const ByteBuffer& payload, int lengthWidth) {
  Payload pieces;
  pieces.Add(SpanOf(payload));
  return AppendFrame(header, function, pieces, lengthWidth);
}

int32_t CBaseCommand::AppendFrame(const ByteBuffer& header, uint8_t function,
                                  const Payload& payload, int lengthWidth) {
  if (header.Empty()) return PALVEX_ERROR_INVALID_ARGUMENT;
  const size_t width = lengthWidth == 4 ? 4 : 2;
  bytes.Append(header);
  const size_t field = bytes.Size();
  bytes.Resize(field + width);
  bytes.Append(function);
  payload.AppendTo(bytes);
  // The field counts every byte after itself: the function code and the payload. The
  // 2-byte form keeps only the low 16 bits; the device-information command refuses a
  // payload too long for its field before it gets here.
  const uint64_t count = payload.Size() + 1;
  for (size_t i = 0; i < width; ++i) {
    bytes[field + i] = static_cast<uint8_t>((count >> (8 * i)) & 0xFF);
  }
  return PALVEX_SUCCESS;
}
