// The connect retries of a long-running caller (the page, the fleet): a network printer
// busy with the shop's till for a moment is tried again before its task fails.
#ifndef PALVEX_TASKS_CONNECT_RETRIES_H
#define PALVEX_TASKS_CONNECT_RETRIES_H

#include <cstdint>
#include <string>

namespace palvex::tasks {

/// `uri` with `retry=<retries>` added when it is a tcp:// address that gives no `retry`
/// option of its own; any other address as it is.
std::string WithConnectRetries(const std::string& uri, uint32_t retries);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_CONNECT_RETRIES_H
