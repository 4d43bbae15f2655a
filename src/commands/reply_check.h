// The printer accepts a change (a write, a setting-mode switch) by answering with data
// whose first byte is the character "0".
#ifndef PALVEX_COMMANDS_REPLY_CHECK_H
#define PALVEX_COMMANDS_REPLY_CHECK_H

#include <cstdint>

#include "commands/parser.h"

constexpr uint8_t kAcceptedByte = 0x30;  // "0"

/// 1 when the parser's data begin with "0", `refusal` when they begin with anything else,
/// -6000 when the parser holds no data.
int32_t CheckAcceptance(IParser& parser, int32_t refusal);

#endif  // PALVEX_COMMANDS_REPLY_CHECK_H
