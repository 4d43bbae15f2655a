// Whether a path can serve as a serial line or a device file, told before it is opened, so
// that a directory or a plain file gets words that say what it is instead of a bare errno.
#ifndef PALVEX_PORTS_DEVICE_PATH_H
#define PALVEX_PORTS_DEVICE_PATH_H

#include <optional>
#include <string>

#include "palvex/ports/stream_port.h"

namespace palvex::ports {

/// What a serial line needs, for words: "a serial line (a terminal device such as ...)".
extern const char* const kSerialLineWords;

/// Why `path` cannot serve: a directory never can, and a serial line (`terminal`) must be
/// a character device. Nothing when it may, or when it cannot be looked at (the open then
/// reports the system's reason).
std::optional<PortError> UnfitDevice(const std::string& path, bool terminal);

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_DEVICE_PATH_H
