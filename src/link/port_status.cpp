/*
 * Translates a port status into an engine result code: a switch settles the individually mapped
 * statuses, a range test then catches the I/O group, and whatever is left becomes
 * PALVEX_ERROR_UNSUPPORTED.
 */
#include "link/port_status.h"

#include "palvex/port.h"

int32_t MapPortStatus(uint32_t status) {
  switch (status) {
    case PALVEX_PORT_OK: return PALVEX_SUCCESS;
    case PALVEX_PORT_UNAVAILABLE:
    case PALVEX_PORT_DISCONNECTED: return PALVEX_ERROR_PORT_UNAVAILABLE;
    case PALVEX_PORT_TIMEOUT: return PALVEX_ERROR_TIMEOUT;
    case PALVEX_PORT_STATE: return PALVEX_ERROR_PORT_STATE;
    case PALVEX_PORT_ABORTED: return PALVEX_ERROR_PORT_ABORTED;
    case PALVEX_PORT_INVALID_ARGUMENT: return PALVEX_ERROR_INVALID_ARGUMENT;
    case PALVEX_PORT_NO_DATA: return PALVEX_ERROR_NO_DATA;
    default: break;
  }
  // Both bounds are inclusive, so 0x80000005 and 0x8000000A both give -50.
  if (status >= PALVEX_PORT_IO_FIRST && status <= PALVEX_PORT_IO_LAST) return PALVEX_ERROR_PORT_IO;
  return PALVEX_ERROR_UNSUPPORTED;  // PALVEX_PORT_FAILED and every status without a mapping
}
