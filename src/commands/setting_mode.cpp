/*
 * Turns a mode into the real-time command that enters or leaves it, and readies the parser for the
 * reply.
 */
#include "commands/setting_mode.h"

#include "commands/function_code.h"

namespace {

constexpr uint8_t kUnusedParameter = 0xFF;

}  // namespace

void BuildSettingModeCommand(SettingMode mode, CRealTimeCommand& command) {
  const ByteBuffer data = mode == SettingMode::kEnter
                              ? ByteBuffer(kSettingModeEnterData, sizeof kSettingModeEnterData)
                              : ByteBuffer(kSettingModeLeaveData, sizeof kSettingModeLeaveData);
  // The result can be dropped because this Build succeeds for every code; kEnter gives 10 14 06 01
  // 03, then the seven suffix bytes.
  command.Build(kFunctionSettingMode, kUnusedParameter, &data);
}

void BuildSettingModeRequest(SettingMode mode, CRealTimeCommand& command, CRealTimeParser& parser) {
  BuildSettingModeCommand(mode, command);
  parser.SetFunction(kFunctionSettingMode);
}
