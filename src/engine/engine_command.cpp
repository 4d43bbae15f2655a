// GetCommand: builds the bytes of a setting-mode or device-information command into the
// caller's buffer without sending them. Reads and writes no member of the engine, so it
// takes no lock and needs no port object.
#include <cstring>
#include <memory>
#include <utility>

#include "commands/device_info_command.h"
#include "commands/real_time_command.h"
#include "engine/block_layout.h"
#include "engine/palvex_engine.h"
#include "engine/setting_mode_command.h"

namespace {

// Builds the command of `kind` into `command`; -5000 or -9999 when the arguments do not
// make one.
int32_t BuildCommand(uint8_t kind, uint8_t parameter, const void* data, uint32_t dataLength,
                     std::unique_ptr<ICommander>& command) {
  switch (kind) {
    case PALVEX_COMMAND_MODE_IN:
    case PALVEX_COMMAND_MODE_OUT: {
      auto mode = std::make_unique<CRealTimeCommand>();
      BuildSettingModeCommand(*mode, kind == PALVEX_COMMAND_MODE_IN ? kModeInData : kModeOutData);
      command = std::move(mode);
      return PALVEX_SUCCESS;
    }
    case PALVEX_COMMAND_DEVICE_INFO: {
      if (!Given(data, dataLength)) return PALVEX_ERROR_INVALID_ARGUMENT;
      // The 4-byte field holds the caller's bytes + 2 (function code and m).
      if (!FitsLongField(uint64_t{dataLength} + 2)) return PALVEX_ERROR_INVALID_ARGUMENT;
      const ByteBuffer bytes(static_cast<const uint8_t*>(data), dataLength);
      command = std::make_unique<CDeviceInfoCommand>();
      return command->Build(CDeviceInfoCommand::kFunctionWrite, 0x00, &bytes);
    }
    case PALVEX_COMMAND_BLOCK_DATA: {
      if (!Given(data, dataLength)) return PALVEX_ERROR_INVALID_ARGUMENT;
      // Copied out whole: the host's record need not be aligned for us.
      BlockCommandParams params;
      std::memcpy(&params, data, sizeof params);
      if (!Given(params.name1, params.name1Length) || !Given(params.name2, params.name2Length) ||
          !Given(params.blockData, params.blockDataLength)) {
        return PALVEX_ERROR_INVALID_ARGUMENT;
      }
      // The 4-byte field holds the three strings, the 4-byte data length, the parameter
      // byte, m and the function code.
      const uint64_t field = uint64_t{params.name1Length} + params.name2Length +
                             params.blockDataLength + 7;
      if (!FitsLongField(field)) return PALVEX_ERROR_INVALID_ARGUMENT;
      // The caller's strings are placed exactly as given: no separators, no terminators.
      ByteBuffer bytes;
      bytes.Append(parameter);
      bytes.Append(reinterpret_cast<const uint8_t*>(params.name1), params.name1Length);
      bytes.Append(reinterpret_cast<const uint8_t*>(params.name2), params.name2Length);
      AppendLittleEndian32(bytes, params.blockDataLength);
      bytes.Append(params.blockData, params.blockDataLength);
      command = std::make_unique<CDeviceInfoCommand>();
      return command->Build(CDeviceInfoCommand::kFunctionSetBlock, 0x00, &bytes);
    }
    default:
      return PALVEX_ERROR_UNSUPPORTED;
  }
}

}  // namespace

int32_t CPalvex::GetCommand(uint8_t kind, uint8_t parameter, const void* data,
                            uint32_t dataLength, uint8_t* buffer, uint32_t* size) {
  if (size == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  const uint32_t capacity = *size;
  // Cleared before anything else is looked at, whatever the kind.
  if (buffer != nullptr && capacity != 0) std::memset(buffer, 0, capacity);

  std::unique_ptr<ICommander> command;
  const int32_t built = BuildCommand(kind, parameter, data, dataLength, command);
  if (built != PALVEX_SUCCESS) return built;
  ByteBuffer bytes;
  const int32_t taken = command->GetBytes(&bytes);
  if (taken != PALVEX_SUCCESS) return taken;

  const uint32_t length = static_cast<uint32_t>(bytes.Size());
  *size = length;
  if (length > capacity) return PALVEX_ERROR_BUFFER_TOO_SMALL;
  if (buffer == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  std::memcpy(buffer, bytes.Data(), length);
  return PALVEX_SUCCESS;
}
