// The reset ESC @ (0x1B 0x40) that begins a load. The printer sends no answer to it.
#ifndef PALVEX_COMMANDS_RESET_COMMAND_H
#define PALVEX_COMMANDS_RESET_COMMAND_H

#include "common/byte_buffer.h"

inline ByteBuffer ResetCommandBytes() { return ByteBuffer{0x1B, 0x40}; }

#endif  // PALVEX_COMMANDS_RESET_COMMAND_H
