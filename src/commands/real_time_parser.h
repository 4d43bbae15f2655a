#ifndef PALVEX_COMMANDS_REAL_TIME_PARSER_H
#define PALVEX_COMMANDS_REAL_TIME_PARSER_H

#include "commands/base_parser.h"

class CRealTimeParser : public CBaseParser {
 public:
  int32_t Parse(const ByteBuffer& reply) override;
};

#endif  // PALVEX_COMMANDS_REAL_TIME_PARSER_H
