/*
 * Lays out the payloads of the named-block commands and reads a block back from the parsed answer.
 * Each builder pairs its payload with two function codes, one for the command and one for the
 * parser. TakeBlock fills a ByteBuffer, while DeliverBlock writes to the caller's memory. Both
 * must run after Parse, which may lower the parser's code and so settles whether the data is plain
 * bytes or hexadecimal text.
 */
#include "commands/block_requests.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "commands/function_code.h"
#include "commands/hex_text.h"
#include "palvex/palvex.h"

namespace {

constexpr uint8_t kParameter = 0x00;  // the byte m of every block request
constexpr uint8_t kSeparator = 0x00;

uint32_t Length32(ByteSpan span) { return static_cast<uint32_t>(span.size); }

}  // namespace

// With name1 "A", name2 "B" and a two-byte block the payload is 00 00 41 00 42 00, then 02 00 00
// 00, then the block: 12 bytes.
DeviceInfoRequest SetBlockRequest(ByteSpan name1, ByteSpan name2, ByteSpan block) {
  Payload payload;
  payload.AddByte(kParameter).AddByte(kSeparator).Add(name1).AddByte(kSeparator).Add(name2);
  payload.AddByte(kSeparator).AddLittleEndian32(Length32(block)).Add(block);
  return DeviceInfoRequest(kFunctionSetBlock, kFunctionSetBlock, std::move(payload));
}

DeviceInfoRequest GetBlockRequest(ByteSpan name1, ByteSpan name2, bool raw) {
  Payload payload;
  payload.AddByte(kParameter).AddByte(raw ? 0x00 : 0x01).AddByte(kSeparator).Add(name1);
  payload.AddByte(kSeparator).Add(name2).AddByte(kSeparator);
  // The parser's code must match the form byte: told 52, the parser would refuse an answer that
  // starts with "S".
  return DeviceInfoRequest(kFunctionGetBlock, raw ? kFunctionGetBlockRaw : kFunctionGetBlock,
                           std::move(payload));
}

DeviceInfoRequest DeleteBlockRequest(ByteSpan name1, ByteSpan name2) {
  Payload payload;
  payload.AddByte(kParameter).Add(name1).AddByte(kSeparator).Add(name2).AddByte(kSeparator);
  return DeviceInfoRequest(kFunctionDeleteBlock, kFunctionDeleteBlock, std::move(payload));
}

DeviceInfoRequest BlockInfoRequest() {
  Payload payload;
  payload.AddByte(kParameter).AddByte(0x00);
  return DeviceInfoRequest(kFunctionBlockInfo, kFunctionBlockInfo, std::move(payload));
}

DeviceInfoRequest BlockRecordRequest(uint8_t parameter, ByteSpan name1, ByteSpan name2,
                                     ByteSpan block) {
  Payload payload;
  // Without separators the bytes do not show where name1 ends: "AB" with "C" and "A" with "BC"
  // give the same payload.
  payload.AddByte(kParameter).AddByte(parameter).Add(name1).Add(name2);
  payload.AddLittleEndian32(Length32(block)).Add(block);
  return DeviceInfoRequest(kFunctionSetBlock, kFunctionSetBlock, std::move(payload));
}

bool IsDoubleRequestName(ByteSpan name) {
  const uint8_t* end = std::find(name.data, name.data + name.size, uint8_t{0});
  const size_t length = static_cast<size_t>(end - name.data);
  auto is = [&](const char* special) {
    // The lengths are compared first, so memcmp never reads past the name. "BeaconCtl" followed by
    // a zero byte and more text has length 9 and matches.
    return length == std::strlen(special) && std::memcmp(name.data, special, length) == 0;
  };
  return is("BeaconCtl") || is("SupportPrinterInfo");
}

int32_t TakeBlock(CDeviceInfoParser& parser, ByteBuffer* block) {
  ByteBuffer data;
  const int32_t taken = parser.GetData(&data);  // -6000 when the answer carried no data
  if (parser.LengthPrefixedFormArrived()) {
    *block = std::move(data);
    return taken;
  }
  // Text of odd length or with a character that is no hexadecimal digit cannot be the
  // block: report it rather than hand out a block of invented bytes.
  if (!DecodeHexText(data, block)) return PALVEX_ERROR_MALFORMED;
  return taken;
}

int32_t DeliverBlock(const CDeviceInfoParser& parser, uint8_t* buffer, size_t size,
                     size_t* blockLength) {
  *blockLength = 0;
  const ByteBuffer& data = parser.Data();
  if (data.Empty()) return PALVEX_ERROR_NO_DATA;
  if (parser.LengthPrefixedFormArrived()) {
    *blockLength = data.Size();
    // `blockLength` is already set at this point, so the caller learns the size needed.
    if (data.Size() > size) return PALVEX_ERROR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, data.Data(), data.Size());
    return PALVEX_SUCCESS;
  }
  if (data.Size() % 2 != 0) return PALVEX_ERROR_MALFORMED;
  // Two digits make one byte: 8 characters give a block of 4, and a 3-byte buffer then gets -5001
  // with `blockLength` 4.
  const size_t length = data.Size() / 2;
  // Malformed text is reported before a buffer that is too small, as TakeBlock does.
  if (length > size) {
    if (!IsHexText(data.Data(), data.Size())) return PALVEX_ERROR_MALFORMED;
    *blockLength = length;
    return PALVEX_ERROR_BUFFER_TOO_SMALL;
  }
  if (!DecodeHexInto(data.Data(), data.Size(), buffer)) {
    std::memset(buffer, 0, length);  // no invented bytes left behind
    return PALVEX_ERROR_MALFORMED;
  }
  *blockLength = length;
  return PALVEX_SUCCESS;
}
