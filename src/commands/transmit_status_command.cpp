/*
 * Builds the three-byte status request for the codes that CTransmitStatusParser can check.
 */
#include "commands/transmit_status_command.h"

#include "palvex/palvex.h"

int32_t CTransmitStatusCommand::Build(uint8_t function, uint8_t /*m*/, const ByteBuffer* /*data*/) {
  // Cleared before the check, so a rejected code leaves no earlier command behind.
  bytes.Clear();
  if (function != kFunctionStatusByte && function != kFunctionStatusText) {
    return PALVEX_ERROR_NOT_FOUND;
  }
  bytes.Append(0x1D);  // GS
  bytes.Append(0x72);  // "r"
  bytes.Append(function);
  return PALVEX_SUCCESS;
}
