#ifndef PALVEX_COMMANDS_REAL_TIME_PARSER_H
#define PALVEX_COMMANDS_REAL_TIME_PARSER_H

#include "commands/base_parser.h"

/// Checks the answer to a real-time command: any bytes, 0x37, the identifier of the
/// function code (0x5C for 6, 0x25 for 8, 0x4D 0x43 for 102), the data, 0x00. Each Parse
/// starts with empty data.
class CRealTimeParser : public CBaseParser {
 public:
  /// 1 accepted; -6000 empty reply, -9991 malformed or incomplete, -9995 another
  /// function code.
  int32_t Parse(const ByteBuffer& reply) override;
};

#endif  // PALVEX_COMMANDS_REAL_TIME_PARSER_H
