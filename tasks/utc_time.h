// The time of this machine as backups record it.
#ifndef PALVEX_TASKS_UTC_TIME_H
#define PALVEX_TASKS_UTC_TIME_H

#include <string>

namespace palvex::tasks {

/// Now, UTC, to the second: "2026-12-26T05:46:03Z".
std::string UtcNow();

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_UTC_TIME_H
