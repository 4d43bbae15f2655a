#ifndef PALVEX_COMMANDS_TRANSMIT_STATUS_PARSER_H
#define PALVEX_COMMANDS_TRANSMIT_STATUS_PARSER_H

#include "commands/base_parser.h"

/// Checks the answer to a transmit-status request. Each Parse starts with empty data.
class CTransmitStatusParser : public CBaseParser {
 public:
  /// Function 1: exactly one byte with bits 0x80 and 0x10 clear. Function 81: 0x37 0x42,
  /// data, 0x00. 1 accepted; -6000 empty reply, -9991 malformed or incomplete, -9995
  /// another function code.
  int32_t Parse(const ByteBuffer& reply) override;
};

#endif  // PALVEX_COMMANDS_TRANSMIT_STATUS_PARSER_H
