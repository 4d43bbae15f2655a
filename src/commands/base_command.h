#ifndef PALVEX_COMMANDS_BASE_COMMAND_H
#define PALVEX_COMMANDS_BASE_COMMAND_H

#include "commands/commander.h"
#include "commands/payload.h"

class CBaseCommand : public ICommander {
 public:
  /// The base form: empties the command and answers -9999.
  int32_t Build(uint8_t function, uint8_t m, const ByteBuffer* data) override;
  int32_t GetBytes(ByteBuffer* out) override;
  /// The built bytes in place (no copy); null when nothing is built.
  const ByteBuffer* BuiltBytes(ByteBuffer* scratch) override;

  /// Appends header, a length field of `lengthWidth` bytes (4, else 2), `function` and
  /// `payload`; the field holds payload size + 1, least significant byte first (only its
  /// low 16 bits in the 2-byte form). -5000 for an empty header, else 1.
  int32_t AppendFrame(const ByteBuffer& header, uint8_t function, const ByteBuffer& payload,
                      int lengthWidth);
  /// The same with the payload given as its pieces, each copied once into the command.
  int32_t AppendFrame(const ByteBuffer& header, uint8_t function, const Payload& payload,
                      int lengthWidth);

 protected:
  ByteBuffer bytes;
};

#endif  // PALVEX_COMMANDS_BASE_COMMAND_H
