// The setting-mode commands: real-time function 6 with the data that selects entry or
// exit, closed by the real-time suffix. ModeIn and ModeOut send them; GetCommand hands
// the same bytes to the host.
#ifndef PALVEX_COMMANDS_SETTING_MODE_H
#define PALVEX_COMMANDS_SETTING_MODE_H

#include <cstdint>

#include "commands/real_time_command.h"
#include "commands/real_time_parser.h"

enum class SettingMode { kEnter, kLeave };

/// The data bytes of the two commands.
constexpr uint8_t kSettingModeEnterData[2] = {0x01, 0x03};
constexpr uint8_t kSettingModeLeaveData[2] = {0x01, 0x01};

/// Builds the command for `mode` into `command` (m is unused and sent as 255). Cannot fail.
void BuildSettingModeCommand(SettingMode mode, CRealTimeCommand& command);

/// Builds the command and tells `parser` to accept its answer.
void BuildSettingModeRequest(SettingMode mode, CRealTimeCommand& command, CRealTimeParser& parser);

#endif  // PALVEX_COMMANDS_SETTING_MODE_H
