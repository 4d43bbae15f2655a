// GetBlockData: reads a block back from the printer into the caller's buffer, as plain
// bytes or as hexadecimal text that is decoded here.
#include <cstring>
#include <utility>

#include "commands/device_info_command.h"
#include "commands/device_info_parser.h"
#include "engine/block_layout.h"
#include "engine/hex_text.h"
#include "engine/palvex_engine.h"

namespace {

constexpr uint32_t kSendTimeoutMs = 1000;
constexpr uint8_t kRawForm = 1;  // `raw` value that asks for plain bytes

}  // namespace

int32_t CPalvex::GetBlockData(const char* name1, uint32_t name1Length, const char* name2,
                              uint32_t name2Length, uint8_t* buffer, uint32_t bufferSize,
                              uint32_t* dataLength, uint8_t raw) {
  if (!Given(name1, name1Length) || !Given(name2, name2Length) || !Given(buffer, bufferSize) ||
      dataLength == nullptr) {
    return PALVEX_ERROR_INVALID_ARGUMENT;
  }
  // Names that the 2-byte length field cannot count would go out with a wrapped length.
  if (!FitsShortField(GetBlockFieldValue(name1Length, name2Length))) {
    return PALVEX_ERROR_INVALID_ARGUMENT;
  }

  EngineLockGuard guard(lock);
  std::memset(buffer, 0, bufferSize);

  const bool plain = raw == kRawForm;
  const ByteSpan blockName = SpanOf(name2, name2Length);
  const ByteBuffer payload = GetBlockPayload(SpanOf(name1, name1Length), blockName, plain);
  CDeviceInfoCommand command;
  const int32_t built = command.Build(CDeviceInfoCommand::kFunctionGetBlock, 0x00, &payload);
  if (built != PALVEX_SUCCESS) return built;
  CDeviceInfoParser parser;
  parser.SetFunction(plain ? CDeviceInfoParser::kFunctionGetBlockRaw
                           : CDeviceInfoCommand::kFunctionGetBlock);

  int32_t result = Transact(&command, nullptr, kSendTimeoutMs);
  // The printer needs the request for these blocks twice; the second send decides.
  if (IsDoubleRequestName(blockName)) result = Transact(&command, nullptr, kSendTimeoutMs);
  if (result != PALVEX_SUCCESS) return result;

  result = Transact(nullptr, &parser, WaitForSize(bufferSize));
  if (result != PALVEX_SUCCESS) return result;

  ByteBuffer data;
  result = parser.GetData(&data);  // -6000 when the answer carried no data
  ByteBuffer block;
  // The parser stays at 152 only when the printer answered in the length-prefixed form of
  // plain bytes; otherwise the data is hexadecimal text, whatever was asked for.
  if (parser.GetFunction() == CDeviceInfoParser::kFunctionGetBlockRaw) {
    block = std::move(data);
  } else if (!DecodeHexText(data, &block)) {
    // Text of odd length or with a character that is no hexadecimal digit cannot be the
    // block: report it rather than hand out a block of invented bytes.
    *dataLength = 0;
    return PALVEX_ERROR_MALFORMED;
  }
  *dataLength = static_cast<uint32_t>(block.Size());
  if (block.Size() > bufferSize) return PALVEX_ERROR_BUFFER_TOO_SMALL;
  if (!block.Empty()) std::memcpy(buffer, block.Data(), block.Size());
  return result;
}
