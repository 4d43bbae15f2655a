// The one table from operating-system errors to port statuses (documented for hosts in
// palvex/ports/stream_port.h), and words for a failure. The codes are the system's own:
// errno on POSIX (posix/os_status_posix.cpp), a Win32 or Winsock error code on Windows
// (win32/os_status_win32.cpp).
#ifndef PALVEX_PORTS_OS_STATUS_H
#define PALVEX_PORTS_OS_STATUS_H

#include <cstdint>
#include <string>

#include "palvex/ports/stream_port.h"

namespace palvex::ports {

/// The status of a failed open, connect or configure with `err`.
uint32_t StatusOnOpen(int err);
/// The status of a failed read (`reading`) or write with `err`.
uint32_t StatusOnTransfer(int err, bool reading);

/// A PortError for `err` when `what` failed: "what: <system words> (errno N)", or
/// "(error N)" on Windows.
PortError OpenError(int err, const std::string& what);
/// A PortError that is not the system's.
PortError PlainError(uint32_t status, const std::string& message);

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_OS_STATUS_H
