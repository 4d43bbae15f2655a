// Sizes handed to the library's 32-bit length arguments: checked, never cut.
#ifndef PALVEX_TASKS_LENGTH_H
#define PALVEX_TASKS_LENGTH_H

#include <cstddef>
#include <cstdint>
#include <limits>

#include "tasks/outcome.h"

namespace palvex::tasks {

/// True when `size` fits a 32-bit length argument.
inline bool FitsLength(size_t size) { return size <= std::numeric_limits<uint32_t>::max(); }

/// The failure for a text or a block too long for the library, in words.
inline Outcome TooLong(const char* call, const std::string& doing, const std::string& what) {
  return Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::Library, call, doing,
                         what + " is longer than the library takes (4 GiB)");
}

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_LENGTH_H
