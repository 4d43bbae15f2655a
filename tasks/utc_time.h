// The time of this machine as backups record it, without the C library's shared time
// buffer (the server takes backups on several printers' workers at once) and without the
// system-specific thread-safe forms of gmtime.
#ifndef PALVEX_TASKS_UTC_TIME_H
#define PALVEX_TASKS_UTC_TIME_H

#include <chrono>
#include <string>

namespace palvex::tasks {

/// "2026-12-26T05:46:03Z" for `when`, UTC, to the second.
std::string UtcText(std::chrono::system_clock::time_point when);

/// Now, UTC, to the second: UtcText of the system clock.
std::string UtcNow();

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_UTC_TIME_H
