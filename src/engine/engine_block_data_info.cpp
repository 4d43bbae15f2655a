// GetBlockDataInfo: reads the printer's list of blocks, a JSON text, into the engine's
// block-information document and hands that document to the host.
#include "commands/block_requests.h"
#include "engine/answer_limits.h"
#include "engine/palvex_engine.h"

namespace {

constexpr int kAttempts = 5;
constexpr uint32_t kSendTimeoutMs = 1000;
constexpr uint32_t kReadTimeoutMs = 10000;
constexpr uint32_t kPauseAfterFailureMs = 500;  // after every failed attempt, the last too

}  // namespace

int32_t CPalvex::GetBlockDataInfo(IJSONParser** info) {
  if (info == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;

  EngineLockGuard guard(Lock());
  AnswerLimitScope answerLimit(*this, kDocumentAnswerLimit);
  const DeviceInfoRequest request = BlockInfoRequest();
  CDeviceInfoCommand command;
  const int32_t built = request.BuildCommand(command);
  if (built != PALVEX_SUCCESS) return built;

  ByteBuffer text;
  int32_t result = PALVEX_ERROR_TIMEOUT;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A fresh parser for each attempt: the device-information parser keeps the blocks it
    // accepted, so the first block of an answer that broke off would otherwise stand in
    // front of the next attempt's answer.
    CDeviceInfoParser parser;
    request.PrepareParser(parser);
    result = Transact(&command, nullptr, kSendTimeoutMs);
    if (result == PALVEX_SUCCESS) result = TransactLarge(nullptr, &parser, kReadTimeoutMs);
    if (result == PALVEX_SUCCESS) {
      result = parser.GetData(&text);  // -6000: the answer carried no data
      break;
    }
    Clock().SleepMs(kPauseAfterFailureMs);
  }
  if (result != PALVEX_SUCCESS) return result;

  blockInfoDocument.Clear();
  result = blockInfoDocument.Parse(text);
  // Handed out whatever Parse answered: an answer that did not parse leaves it empty.
  *info = &blockInfoDocument;
  return result;
}
