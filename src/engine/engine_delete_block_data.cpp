// DeleteBlockData: deletes the block stored under two names.
#include "commands/block_requests.h"
#include "commands/reply_check.h"
#include "engine/host_arguments.h"
#include "engine/palvex_engine.h"

namespace {

constexpr uint32_t kTimeoutMs = 10000;

}  // namespace

int32_t CPalvex::DeleteBlockData(const char* name1, uint32_t name1Length, const char* name2,
                                 uint32_t name2Length) {
  if (!Given(name1, name1Length) || !Given(name2, name2Length)) {
    return PALVEX_ERROR_INVALID_ARGUMENT;
  }
  const DeviceInfoRequest request =
      DeleteBlockRequest(SpanOf(name1, name1Length), SpanOf(name2, name2Length));
  // Names that the 2-byte length field cannot count would go out with a wrapped length.
  if (!request.Fits()) return PALVEX_ERROR_INVALID_ARGUMENT;

  EngineLockGuard guard(Lock());
  CDeviceInfoCommand command;
  CDeviceInfoParser parser;
  const int32_t built = request.Build(command, parser);
  if (built != PALVEX_SUCCESS) return built;

  const int32_t result = Transact(&command, &parser, kTimeoutMs);
  if (result != PALVEX_SUCCESS) return result;
  return CheckAcceptance(parser, PALVEX_ERROR_WRITE_REFUSED);
}
