/*
 * Frames a real-time command in the inherited byte buffer, replacing whatever an earlier Build
 * left there.
 */
#include "commands/real_time_command.h"

#include "palvex/palvex.h"

int32_t CRealTimeCommand::Build(uint8_t function, uint8_t /*m*/, const ByteBuffer* data) {
  bytes.Clear();
  bytes.Append(0x10);  // DLE
  bytes.Append(0x14);  // DC4
  bytes.Append(function);
  if (data != nullptr) bytes.Append(*data);
  // Other codes, such as 102, end right after their data.
  if (function == kFunctionSettingMode || function == kFunctionRealTime8) {
    bytes.Append(kSuffix, kSuffixSize);
  }
  return PALVEX_SUCCESS;
}
