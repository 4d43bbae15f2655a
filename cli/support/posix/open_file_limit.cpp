/*
 * Lifts the soft limit on open files towards the wanted number and returns the limit then in
 * force, 0 when it cannot be read.
 */
#include "cli/support/open_file_limit.h"

#include <sys/resource.h>

namespace palvex::cli {

size_t RaiseOpenFileLimit(size_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t target = static_cast<rlim_t>(wanted);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
    rlimit raised = limit;
    // The hard limit caps the request: 4096 wanted under 1024 gives 1024.
    raised.rlim_cur =
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= target) ? target : limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? static_cast<size_t>(-1)
                                         : static_cast<size_t>(limit.rlim_cur);
}

}  // namespace palvex::cli
