// Opening a COM port or device file for this process alone (share mode 0: a second open,
// by any program, fails with a sharing violation), and the words for a failed open.
#ifndef PALVEX_PORTS_WIN32_DEVICE_OPEN_H
#define PALVEX_PORTS_WIN32_DEVICE_OPEN_H

#include <cstdint>
#include <string>

#include "palvex/ports/stream_port.h"

namespace palvex::ports::detail {

/// The HANDLE of `path` opened for reading and writing, as an intptr_t; -1 with
/// `*failure` saying why (a line in use: another program holds it). `comm`: a COM port,
/// which Windows reports in use as access denied too. `overlapped`: opened for overlapped
/// I/O (FILE_FLAG_OVERLAPPED).
intptr_t OpenExclusively(const std::string& path, const std::string& shown, bool comm,
                         PortError* failure, bool overlapped = false);

}  // namespace palvex::ports::detail

#endif  // PALVEX_PORTS_WIN32_DEVICE_OPEN_H
