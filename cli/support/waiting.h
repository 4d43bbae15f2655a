// Runs a library call that may wait on the printer, and shows that it waits.
#ifndef PALVEX_CLI_SUPPORT_WAITING_H
#define PALVEX_CLI_SUPPORT_WAITING_H

#include <cstdint>
#include <functional>
#include <string>

namespace palvex::cli {

/// Runs `call` and returns its result. When stderr is a terminal the call runs on a
/// worker thread, and once it has taken more than a second a line on stderr shows `what`
/// and the seconds elapsed, until it returns (the line is then cleared).
int32_t RunWaiting(const std::string& what, const std::function<int32_t()>& call);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_WAITING_H
