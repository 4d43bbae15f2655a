// GetCommand: builds the bytes of a setting-mode or device-information command into the
// caller's buffer without sending them. Reads and writes no member of the engine, so it
// takes no lock and needs no port object.
#include <cstring>

#include "commands/block_requests.h"
#include "commands/device_info_request.h"
#include "commands/setting_mode.h"
#include "engine/host_arguments.h"
#include "engine/palvex_engine.h"

namespace {

// Builds the device-information command of kind 50 or 51 into `command`; -5000 when the
// arguments do not make one or it does not fit its length field.
int32_t BuildDeviceInfoKind(uint8_t kind, uint8_t parameter, const void* data, uint32_t dataLength,
                            CDeviceInfoCommand& command) {
  if (!Given(data, dataLength)) return PALVEX_ERROR_INVALID_ARGUMENT;
  if (kind == PALVEX_COMMAND_DEVICE_INFO) {
    return WriteDeviceInfoRequest(SpanOf(data, dataLength)).BuildCommand(command);
  }
  // Copied out whole: the host's record need not be aligned for us.
  BlockCommandParams params;
  std::memcpy(&params, data, sizeof params);
  if (!Given(params.name1, params.name1Length) || !Given(params.name2, params.name2Length) ||
      !Given(params.blockData, params.blockDataLength)) {
    return PALVEX_ERROR_INVALID_ARGUMENT;
  }
  return BlockRecordRequest(parameter, SpanOf(params.name1, params.name1Length),
                            SpanOf(params.name2, params.name2Length),
                            SpanOf(params.blockData, params.blockDataLength))
      .BuildCommand(command);
}

}  // namespace

int32_t CPalvex::GetCommand(uint8_t kind, uint8_t parameter, const void* data, uint32_t dataLength,
                            uint8_t* buffer, uint32_t* size) {
  if (size == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  const uint32_t capacity = *size;
  // Cleared before anything else is looked at, whatever the kind.
  if (buffer != nullptr && capacity != 0) std::memset(buffer, 0, capacity);

  CRealTimeCommand modeCommand;
  CDeviceInfoCommand infoCommand;
  CBaseCommand* command = nullptr;
  switch (kind) {
    case PALVEX_COMMAND_MODE_IN:
    case PALVEX_COMMAND_MODE_OUT:
      BuildSettingModeCommand(
          kind == PALVEX_COMMAND_MODE_IN ? SettingMode::kEnter : SettingMode::kLeave, modeCommand);
      command = &modeCommand;
      break;
    case PALVEX_COMMAND_DEVICE_INFO:
    case PALVEX_COMMAND_BLOCK_DATA: {
      const int32_t built = BuildDeviceInfoKind(kind, parameter, data, dataLength, infoCommand);
      if (built != PALVEX_SUCCESS) return built;
      command = &infoCommand;
      break;
    }
    default: return PALVEX_ERROR_UNSUPPORTED;
  }

  // The command's own bytes, copied only into the caller's buffer.
  ByteBuffer scratch;
  const ByteBuffer* bytes = command->BuiltBytes(&scratch);
  if (bytes == nullptr) return PALVEX_ERROR_NO_DATA;
  const uint32_t length = static_cast<uint32_t>(bytes->Size());
  *size = length;
  if (length > capacity) return PALVEX_ERROR_BUFFER_TOO_SMALL;
  if (buffer == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  std::memcpy(buffer, bytes->Data(), length);
  return PALVEX_SUCCESS;
}
