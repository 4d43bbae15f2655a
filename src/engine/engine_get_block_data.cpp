// GetBlockData: reads a block back from the printer into the caller's buffer, as plain
// bytes or as hexadecimal text that is decoded on the way.
#include <algorithm>
#include <cstring>

#include "commands/block_requests.h"
#include "engine/answer_limits.h"
#include "engine/host_arguments.h"
#include "engine/palvex_engine.h"
#include "engine/size_wait.h"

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
  const ByteSpan blockName = SpanOf(name2, name2Length);
  const DeviceInfoRequest request =
      GetBlockRequest(SpanOf(name1, name1Length), blockName, raw == kRawForm);
  // Names that the 2-byte length field cannot count would go out with a wrapped length.
  if (!request.Fits()) return PALVEX_ERROR_INVALID_ARGUMENT;

  EngineLockGuard guard(Lock());
  // The largest block the buffer takes sets the size of a long answer ahead, so that its
  // storage is reserved once rather than grown.
  const uint64_t limit = BlockAnswerLimit(bufferSize);
  AnswerLimitScope answerLimit(*this, limit, BlockAnswerExpected(bufferSize));
  std::memset(buffer, 0, bufferSize);
  CDeviceInfoCommand command;
  CDeviceInfoParser parser;
  int32_t result = request.Build(command, parser);
  if (result != PALVEX_SUCCESS) return result;
  const uint64_t data = std::min(BlockDataExpected(bufferSize, raw == kRawForm), limit);
  if (uint64_t{static_cast<size_t>(data)} == data) parser.ExpectData(static_cast<size_t>(data));

  result = Transact(&command, nullptr, kSendTimeoutMs);
  // The printer needs the request for these blocks twice; the second send decides.
  if (IsDoubleRequestName(blockName)) result = Transact(&command, nullptr, kSendTimeoutMs);
  if (result != PALVEX_SUCCESS) return result;

  result = TransactLarge(nullptr, &parser, WaitForSize(bufferSize));
  if (result != PALVEX_SUCCESS) return result;

  // Straight from the parser into the cleared buffer: 1, -6000 (no data), -9991 (not
  // hexadecimal; length 0) or -5001 (length told, buffer left clear).
  size_t blockLength = 0;
  result = DeliverBlock(parser, buffer, bufferSize, &blockLength);
  *dataLength = static_cast<uint32_t>(blockLength);
  return result;
}
