#ifndef PALVEX_COMMANDS_TRANSMIT_STATUS_COMMAND_H
#define PALVEX_COMMANDS_TRANSMIT_STATUS_COMMAND_H

#include "commands/base_command.h"

class CTransmitStatusCommand : public CBaseCommand {
 public:
  int32_t Build(uint8_t function, uint8_t m, const ByteBuffer* data) override;
};

#endif  // PALVEX_COMMANDS_TRANSMIT_STATUS_COMMAND_H
