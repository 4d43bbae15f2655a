/*
 * Turns errno values into port status codes, with one table for opening and one for transfers,
 * since the same errno can mean different things: ETIMEDOUT is a time-out on open but a lost
 * connection later.
 */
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

// `reading` matters only for errors that do not mean a lost connection.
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

// ENOENT for "cannot open /dev/x" gives "cannot open /dev/x: No such file or directory (errno 2)".
PortError OpenError(int err, const std::string& what) {
  char words[256];
  // The GNU strerror_r returns its text; it need not use the buffer.
  const char* text = strerror_r(err, words, sizeof words);
  return {StatusOnOpen(err), err, what + ": " + text + " (errno " + std::to_string(err) + ")"};
}

}  // namespace palvex::ports
