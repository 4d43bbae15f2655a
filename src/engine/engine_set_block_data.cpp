// SetBlockData: stores a block on the printer under two names, sent whole in one GS 8 I
// command, then waits for the printer's acknowledgement.
#include "commands/block_requests.h"
#include "commands/reply_check.h"
#include "engine/host_arguments.h"
#include "engine/palvex_engine.h"
#include "engine/size_wait.h"

namespace {

constexpr uint32_t kSendTimeoutMs = 1000;
// The printer may take long to store a large block: its answer is polled in short reads
// with pauses between them until the wait has passed.
constexpr uint32_t kPollTimeoutMs = 500;
constexpr uint32_t kPollPauseMs = 500;

}  // namespace

int32_t CPalvex::SetBlockData(const char* name1, uint32_t name1Length, const char* name2,
                              uint32_t name2Length, const uint8_t* blockData,
                              uint32_t blockDataLength, uint32_t timeout) {
  if (!Given(name1, name1Length) || !Given(name2, name2Length) ||
      !Given(blockData, blockDataLength)) {
    return PALVEX_ERROR_INVALID_ARGUMENT;
  }
  const DeviceInfoRequest request =
      SetBlockRequest(SpanOf(name1, name1Length), SpanOf(name2, name2Length),
                      SpanOf(blockData, blockDataLength));
  // A length field that wrapped would announce a wrong size to the printer.
  if (!request.Fits()) return PALVEX_ERROR_INVALID_ARGUMENT;

  EngineLockGuard guard(Lock());
  CDeviceInfoCommand command;  // the block is copied into it once and sent from there
  CDeviceInfoParser parser;
  const int32_t built = request.Build(command, parser);
  if (built != PALVEX_SUCCESS) return built;

  const int32_t sent = Transact(&command, nullptr, kSendTimeoutMs);
  if (sent != PALVEX_SUCCESS) return sent;

  IClock& clock = Clock();
  const uint32_t waitMs = timeout != 0 ? timeout : WaitForSize(blockDataLength);
  const uint32_t startMs = clock.NowMs();
  // A poll that ran out of time (the last Read "nothing more yet": -64, or -6000 after
  // 0x8000000D) may hold the first part of the answer: the next poll joins its bytes
  // to it. Only the end of the whole wait gives -64.
  int32_t result = ContinueAnswer(&parser, kPollTimeoutMs);
  while (result == PALVEX_ERROR_TIMEOUT || result == PALVEX_ERROR_NO_DATA) {
    if (ElapsedMs(startMs, clock.NowMs()) > waitMs) return PALVEX_ERROR_TIMEOUT;
    clock.SleepMs(kPollPauseMs);
    result = ContinueAnswer(&parser, kPollTimeoutMs);
  }
  if (result != PALVEX_SUCCESS) return result;
  return CheckAcceptance(parser, PALVEX_ERROR_WRITE_REFUSED);
}
