// Decides whether the bytes received so far form a complete, well-formed answer to one
// command, and keeps the answer's data bytes.
#ifndef PALVEX_COMMANDS_PARSER_H
#define PALVEX_COMMANDS_PARSER_H

#include <cstdint>

#include "common/byte_buffer.h"

/// Parse results the link relies on (besides the failure codes).
enum : int32_t {
  kParseComplete = 1,    ///< the answer is complete and accepted
  kParseMoreBlocks = 2,  ///< one block accepted; the printer sends more after an ACK
};

class IParser {
 public:
  virtual ~IParser() = default;
  /// The function code whose answer this parser accepts.
  virtual uint8_t GetFunction() = 0;
  virtual void SetFunction(uint8_t function) = 0;
  /// `reply` holds every byte received for this answer so far. 1 complete, 2 block
  /// accepted and more follow; -6000 empty reply, -9991 incomplete or malformed, -9995
  /// unknown function code.
  virtual int32_t Parse(const ByteBuffer& reply) = 0;
  /// Empties `out`, then copies the accepted data into it: 1, or -6000 when there is none.
  virtual int32_t GetData(ByteBuffer* out) = 0;
};

#endif  // PALVEX_COMMANDS_PARSER_H
