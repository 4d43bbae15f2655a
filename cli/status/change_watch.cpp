/*
 * Runs a watch through caller-supplied hooks: it reads, prints if the state changed, then waits,
 * and repeats until the wait returns false.
 */
#include "cli/status/change_watch.h"

#include <optional>

namespace palvex::status {

std::string WatchLine(const Reading& reading, const std::string& time, bool json) {
  if (json) return ReadingJson(reading, time);
  return time + " " + reading.port + " " + ReadingText(reading);
}

size_t RunWatch(uint32_t intervalMs, bool json, const WatchHooks& hooks) {
  std::optional<Reading> last;
  size_t lines = 0;
  do {
    Reading reading = hooks.read();
    if (!last || !reading.SameState(*last)) {
      // The time is asked for only when a line is due.
      hooks.print(WatchLine(reading, hooks.time(), json));
      ++lines;
    }
    last = std::move(reading);
  } while (hooks.wait(intervalMs));
  return lines;
}

}  // namespace palvex::status
