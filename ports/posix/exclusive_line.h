// A serial line or device file held by one process: two programs that write to one line
// would interleave their bytes, and a second one would change the first one's settings.
#ifndef PALVEX_PORTS_EXCLUSIVE_LINE_H
#define PALVEX_PORTS_EXCLUSIVE_LINE_H

#include <optional>
#include <string>

#include "palvex/ports/stream_port.h"

namespace palvex::ports {

/// Locks the open `fd` of `path` for this open alone (flock, which every palvex process
/// takes; TIOCEXCL as well for a terminal, which keeps other programs from opening it).
/// The lock ends when `fd` is closed. Nothing, or why the line is in use: words that name
/// the holding process where the system tells it.
std::optional<PortError> HoldExclusively(int fd, const std::string& path, bool terminal);

/// Words for an open of `path` that failed with `err`; for EBUSY they say that another
/// program holds the line.
PortError OpenLineError(int err, const std::string& path);

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_EXCLUSIVE_LINE_H
