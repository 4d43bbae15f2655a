#ifndef PALVEX_COMMANDS_BASE_PARSER_H
#define PALVEX_COMMANDS_BASE_PARSER_H

#include <cstddef>

#include "commands/parser.h"

class CBaseParser : public IParser {
 public:
  uint8_t GetFunction() override;
  void SetFunction(uint8_t function) override;
  /// The base form: -9999 without looking at `reply`.
  int32_t Parse(const ByteBuffer& reply) override;
  int32_t GetData(ByteBuffer* out) override;

  /// When a 0x00 stands at or after `start`, appends to the data the bytes from `start`
  /// up to, not including, the last byte of `reply`, and answers 1; else -9991.
  int32_t TakeToTerminator(const ByteBuffer& reply, size_t start);

  /// The accepted data, for a reader that takes it without a copy.
  const ByteBuffer& Data() const { return data; }

 protected:
  uint8_t function = 0;
  ByteBuffer data;
};

#endif  // PALVEX_COMMANDS_BASE_PARSER_H
