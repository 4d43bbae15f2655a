#include "ports/os_status.h"

#include <cerrno>
#include <cstring>

namespace palvex::ports {

uint32_t StatusOnOpen(int err) {
  switch (err) {
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
    case EADDRNOTAVAIL:
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EBUSY:
    case EROFS: return PALVEX_PORT_UNAVAILABLE;
    case ETIMEDOUT: return PALVEX_PORT_TIMEOUT;
    case EINVAL: return PALVEX_PORT_INVALID_ARGUMENT;
    default: return PALVEX_PORT_IO_ERROR;
  }
}

uint32_t StatusOnTransfer(int err, bool reading) {
  switch (err) {
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ETIMEDOUT:
    case ENOTCONN:
    case ESHUTDOWN:
    case EIO:
    case ENODEV:
    case ENXIO: return PALVEX_PORT_DISCONNECTED;
    default: return reading ? PALVEX_PORT_READ_FAILED : PALVEX_PORT_WRITE_FAILED;
  }
}

PortError OpenError(int err, const std::string& what) {
  char words[256];
  // The GNU strerror_r returns its text; it need not use the buffer.
  const char* text = strerror_r(err, words, sizeof words);
  return {StatusOnOpen(err), err, what + ": " + text + " (errno " + std::to_string(err) + ")"};
}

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
