#ifndef PALVEX_COMMANDS_REAL_TIME_COMMAND_H
#define PALVEX_COMMANDS_REAL_TIME_COMMAND_H

#include <cstddef>

#include "commands/base_command.h"
#include "commands/function_code.h"

/// Real-time commands DLE DC4 n (0x10 0x14 n), followed by the caller's data.
class CRealTimeCommand : public CBaseCommand {
 public:
  /// The seven bytes that close a command of function 6 or 8, after its data.
  static constexpr size_t kSuffixSize = 7;
  static constexpr uint8_t kSuffix[kSuffixSize] = {0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08};

  /// DLE DC4 `function`, the bytes of `data` (null: none), and the suffix for 6 and 8.
  /// `m` is not used. Always 1: every function code is sent as given.
  int32_t Build(uint8_t function, uint8_t m, const ByteBuffer* data) override;
};

#endif  // PALVEX_COMMANDS_REAL_TIME_COMMAND_H
