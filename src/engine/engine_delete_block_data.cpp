// DeleteBlockData: deletes the block stored under two names.
#include "commands/device_info_command.h"
#include "commands/device_info_parser.h"
#include "engine/block_layout.h"
#include "engine/palvex_engine.h"
#include "engine/reply_check.h"

namespace {

constexpr uint32_t kTimeoutMs = 10000;

}  // namespace

int32_t CPalvex::DeleteBlockData(const char* name1, uint32_t name1Length, const char* name2,
                                 uint32_t name2Length) {
  if (!Given(name1, name1Length) || !Given(name2, name2Length)) {
    return PALVEX_ERROR_INVALID_ARGUMENT;
  }
  // Names that the 2-byte length field cannot count would go out with a wrapped length.
  if (!FitsShortField(DeleteBlockFieldValue(name1Length, name2Length))) {
    return PALVEX_ERROR_INVALID_ARGUMENT;
  }

  EngineLockGuard guard(lock);
  const ByteBuffer payload =
      DeleteBlockPayload(SpanOf(name1, name1Length), SpanOf(name2, name2Length));
  CDeviceInfoCommand command;
  const int32_t built = command.Build(CDeviceInfoCommand::kFunctionDeleteBlock, 0x00, &payload);
  if (built != PALVEX_SUCCESS) return built;
  CDeviceInfoParser parser;
  parser.SetFunction(CDeviceInfoCommand::kFunctionDeleteBlock);

  const int32_t result = Transact(&command, &parser, kTimeoutMs);
  if (result != PALVEX_SUCCESS) return result;
  return CheckAcceptance(parser, PALVEX_ERROR_WRITE_REFUSED);
}
