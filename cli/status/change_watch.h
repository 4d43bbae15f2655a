// palvex watch without its printer and its clock: looks at the printer again and again and
// prints a line for the first look and for every look whose state (reachable, readiness)
// differs from the one before, not for every look.
#ifndef PALVEX_CLI_STATUS_CHANGE_WATCH_H
#define PALVEX_CLI_STATUS_CHANGE_WATCH_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "cli/status/status_reading.h"

namespace palvex::status {

struct WatchHooks {
  std::function<Reading()> read;                       ///< one look at the printer
  std::function<bool(uint32_t ms)> wait;               ///< pauses; false: the watch ends
  std::function<std::string()> time;                   ///< the time text of a line
  std::function<void(const std::string& line)> print;  ///< writes one line (no newline)
};

/// "TIME PORT STATE-TEXT" (ReadingText), or with `json` ReadingJson with the time.
std::string WatchLine(const Reading& reading, const std::string& time, bool json);

/// Looks, then waits `intervalMs`, until `wait` returns false; prints the first look and
/// each change. Returns how many lines it printed.
size_t RunWatch(uint32_t intervalMs, bool json, const WatchHooks& hooks);

}  // namespace palvex::status

#endif  // PALVEX_CLI_STATUS_CHANGE_WATCH_H
