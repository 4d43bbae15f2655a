// The time a fleet backup is taken, as backup files write it, from any worker thread.
#ifndef PALVEX_CLI_FLEET_UTC_TEXT_H
#define PALVEX_CLI_FLEET_UTC_TEXT_H

#include <chrono>
#include <string>

namespace palvex::fleet {

/// "2026-12-26T05:46:03Z": `when` in UTC to the second, computed from the days since 1970
/// (no C library time conversion, which is not safe on several threads at once).
std::string UtcText(std::chrono::system_clock::time_point when);

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_UTC_TEXT_H
