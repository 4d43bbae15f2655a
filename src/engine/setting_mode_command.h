// The setting-mode commands (real-time function 6), shared by ModeIn/ModeOut, which send
// them, and GetCommand, which hands their bytes to the host.
#ifndef PALVEX_ENGINE_SETTING_MODE_COMMAND_H
#define PALVEX_ENGINE_SETTING_MODE_COMMAND_H

#include <cstdint>

#include "commands/real_time_command.h"

// Data bytes of the two commands.
constexpr uint8_t kModeInData[2] = {0x01, 0x03};
constexpr uint8_t kModeOutData[2] = {0x01, 0x01};

// Builds the setting-mode command with `data` (kModeInData or kModeOutData) into `command`.
// The parameter byte is unused by this function and sent as 255. Cannot fail.
inline void BuildSettingModeCommand(CRealTimeCommand& command, const uint8_t (&data)[2]) {
  const ByteBuffer bytes(data, sizeof data);
  command.Build(CRealTimeCommand::kFunctionSettingMode, 0xFF, &bytes);
}

#endif  // PALVEX_ENGINE_SETTING_MODE_COMMAND_H
