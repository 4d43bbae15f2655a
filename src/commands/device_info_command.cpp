#include "commands/device_info_command.h"

#include "palvex/palvex.h"

namespace {

bool InFamily(uint8_t function) {
  return function >= kFunctionReadInfo && function <= kFunctionBlockInfo;
}

bool LongForm(uint8_t function) {
  return function == kFunctionWriteInfo || function == kFunctionSetBlock;
}

}  // namespace

bool CDeviceInfoCommand::FitsLengthField(uint8_t function, uint64_t payloadSize) {
  if (!InFamily(function)) return false;
  // The field counts payloadSize + 1; compare without forming the sum so that no size
  // can wrap.
  const uint64_t limit = LongForm(function) ? 0xFFFFFFFFull : 0xFFFFull;
  return payloadSize < limit;
}

int32_t CDeviceInfoCommand::Build(uint8_t function, uint8_t m, const ByteBuffer* data) {
  Payload payload;
  if (m != kNoParameter) payload.AddByte(m);
  if (data != nullptr) payload.Add(SpanOf(*data));
  return BuildFrame(function, payload);
}

int32_t CDeviceInfoCommand::BuildFrame(uint8_t function, const Payload& payload) {
  bytes.Clear();
  if (!InFamily(function)) return PALVEX_ERROR_NOT_FOUND;
  // A frame whose length field cannot hold its size would tell the printer a wrong
  // length; refuse it before a byte is built.
  if (!FitsLengthField(function, payload.Size())) return PALVEX_ERROR_INVALID_ARGUMENT;

  const bool longForm = LongForm(function);
  const ByteBuffer header = longForm ? ByteBuffer(kHeaderLong, sizeof kHeaderLong)
                                     : ByteBuffer(kHeaderShort, sizeof kHeaderShort);
  return AppendFrame(header, function, payload, longForm ? 4 : 2);
}
