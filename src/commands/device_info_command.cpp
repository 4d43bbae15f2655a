#include "commands/device_info_command.h"

#include <cstdint>

#include "palvex/palvex.h"

bool CDeviceInfoCommand::FitsLengthField(size_t payloadSize, int lengthWidth) {
  // The field counts payloadSize + 1; compare without forming the sum so that no
  // size can wrap.
  const uint64_t limit = lengthWidth == 4 ? 0xFFFFFFFFull : 0xFFFFull;
  return static_cast<uint64_t>(payloadSize) < limit;
}

int32_t CDeviceInfoCommand::Build(uint8_t function, uint8_t m, const ByteBuffer* data) {
  bytes.Clear();
  if (function < kFunctionRead || function > kFunctionBlockInfo) return PALVEX_ERROR_NOT_FOUND;

  const bool longForm = function == kFunctionWrite || function == kFunctionSetBlock;
  const int lengthWidth = longForm ? 4 : 2;
  const size_t payloadSize = (m != kNoParameter ? 1 : 0) + (data != nullptr ? data->Size() : 0);
  // A frame whose length field cannot hold its size would tell the printer a wrong
  // length; refuse it before a byte is built.
  if (!FitsLengthField(payloadSize, lengthWidth)) return PALVEX_ERROR_INVALID_ARGUMENT;

  ByteBuffer payload;
  if (m != kNoParameter) payload.Append(m);
  if (data != nullptr) payload.Append(*data);
  const ByteBuffer header = longForm ? ByteBuffer(kHeaderLong, sizeof kHeaderLong)
                                     : ByteBuffer(kHeaderShort, sizeof kHeaderShort);
  return AppendFrame(header, function, payload, lengthWidth);
}
