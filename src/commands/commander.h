// Builds the bytes of one printer command.
#ifndef PALVEX_COMMANDS_COMMANDER_H
#define PALVEX_COMMANDS_COMMANDER_H

#include <cstdint>

#include "common/byte_buffer.h"
#include "palvex/palvex.h"

class ICommander {
 public:
  virtual ~ICommander() = default;
  /// Builds the command for `function` into the object, replacing an earlier build. `m`
  /// is a parameter byte and `data` optional further bytes (null: none). 1 when a
  /// complete command was built.
  virtual int32_t Build(uint8_t function, uint8_t m, const ByteBuffer* data) = 0;
  /// Empties `out`, then copies the built bytes into it: 1, or -6000 when nothing is built.
  virtual int32_t GetBytes(ByteBuffer* out) = 0;
  /// The built bytes for sending, null when nothing is built. A command that keeps its
  /// bytes hands them out in place, valid until its next Build; this default copies them
  /// into `scratch` with GetBytes.
  virtual const ByteBuffer* BuiltBytes(ByteBuffer* scratch) {
    return GetBytes(scratch) == PALVEX_SUCCESS ? scratch : nullptr;
  }
};

#endif  // PALVEX_COMMANDS_COMMANDER_H
