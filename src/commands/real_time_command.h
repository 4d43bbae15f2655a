#ifndef PALVEX_COMMANDS_REAL_TIME_COMMAND_H
#define PALVEX_COMMANDS_REAL_TIME_COMMAND_H

#include "commands/base_command.h"

class CRealTimeCommand : public CBaseCommand {
 public:
  int32_t Build(uint8_t function, uint8_t m, const ByteBuffer* data) override;
};

#endif  // PALVEX_COMMANDS_REAL_TIME_COMMAND_H
