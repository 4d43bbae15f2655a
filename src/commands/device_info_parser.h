#ifndef PALVEX_COMMANDS_DEVICE_INFO_PARSER_H
#define PALVEX_COMMANDS_DEVICE_INFO_PARSER_H

#include "commands/base_parser.h"

class CDeviceInfoParser : public CBaseParser {
 public:
  int32_t Parse(const ByteBuffer& reply) override;
};

#endif  // PALVEX_COMMANDS_DEVICE_INFO_PARSER_H
