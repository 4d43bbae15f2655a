// The time of day in UTC as backups record it, without the C library's shared time buffer
// (the server takes backups on several printers' workers at once).
#ifndef PALVEX_CLI_SERVE_UTC_TIME_H
#define PALVEX_CLI_SERVE_UTC_TIME_H

#include <chrono>
#include <string>

namespace palvex::serve {

/// "2026-12-26T05:46:03Z" for `when`.
std::string UtcText(std::chrono::system_clock::time_point when);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_UTC_TIME_H
