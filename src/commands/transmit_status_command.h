#ifndef PALVEX_COMMANDS_TRANSMIT_STATUS_COMMAND_H
#define PALVEX_COMMANDS_TRANSMIT_STATUS_COMMAND_H

#include "commands/base_command.h"
#include "commands/function_code.h"

/// The transmit-status request GS r n (0x1D 0x72 n).
class CTransmitStatusCommand : public CBaseCommand {
 public:
  /// Builds GS r `function` for the two known codes; `m` and `data` are not used. 1, or
  /// -9995 (nothing built) for another code.
  int32_t Build(uint8_t function, uint8_t m, const ByteBuffer* data) override;
};

#endif  // PALVEX_COMMANDS_TRANSMIT_STATUS_COMMAND_H
