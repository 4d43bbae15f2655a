// The number of files a process may hold open: serving or reaching many printers at
// once takes one descriptor per connection, more than the usual soft limit of 1024.
#ifndef PALVEX_CLI_SUPPORT_OPEN_FILE_LIMIT_H
#define PALVEX_CLI_SUPPORT_OPEN_FILE_LIMIT_H

#include <cstddef>

namespace palvex::cli {

/// Raises the soft limit on open files to `wanted` when it is lower and the hard limit
/// allows (to the hard limit otherwise); returns the soft limit in effect afterwards.
size_t RaiseOpenFileLimit(size_t wanted);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_OPEN_FILE_LIMIT_H
