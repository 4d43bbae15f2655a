// The parts of the error table that every system shares: plain failures, and what the
// engine makes of a port status.
#include "ports/os_status.h"

namespace palvex::ports {

PortError PlainError(uint32_t status, const std::string& message) { return {status, 0, message}; }

int32_t ResultOfPortStatus(uint32_t status) {
  if (status == PALVEX_PORT_OK) return PALVEX_SUCCESS;
  if (status == PALVEX_PORT_FAILED) return PALVEX_ERROR_UNSUPPORTED;
  if (status == PALVEX_PORT_UNAVAILABLE || status == PALVEX_PORT_DISCONNECTED) {
    return PALVEX_ERROR_PORT_UNAVAILABLE;
  }
  if (status == PALVEX_PORT_TIMEOUT) return PALVEX_ERROR_TIMEOUT;
  if (status == PALVEX_PORT_STATE) return PALVEX_ERROR_PORT_STATE;
  if (status >= PALVEX_PORT_IO_FIRST && status <= PALVEX_PORT_IO_LAST) {
    return PALVEX_ERROR_PORT_IO;
  }
  if (status == PALVEX_PORT_ABORTED) return PALVEX_ERROR_PORT_ABORTED;
  if (status == PALVEX_PORT_INVALID_ARGUMENT) return PALVEX_ERROR_INVALID_ARGUMENT;
  if (status == PALVEX_PORT_NO_DATA) return PALVEX_ERROR_NO_DATA;
  return PALVEX_ERROR_UNSUPPORTED;
}

}  // namespace palvex::ports
