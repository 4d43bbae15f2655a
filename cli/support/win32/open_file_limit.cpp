#include "cli/support/open_file_limit.h"

#include <cstdint>

namespace palvex::cli {

// Sockets and handles have no per-process limit on Windows that a program could raise.
size_t RaiseOpenFileLimit(size_t /*wanted*/) { return SIZE_MAX; }

}  // namespace palvex::cli
