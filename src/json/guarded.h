// Keeps exceptions inside the document object: every operation is reachable from the
// host's table with no exported function in between, so nothing may escape it.
#ifndef PALVEX_JSON_GUARDED_H
#define PALVEX_JSON_GUARDED_H

#include <cstdint>

#include "palvex/palvex.h"

/// Runs `work` and returns its result code; any exception (memory exhaustion, in
/// practice) becomes PALVEX_ERROR_UNSUPPORTED, the library's unspecified failure.
template <typename Work>
int32_t Guarded(Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return PALVEX_ERROR_UNSUPPORTED;
  }
}

#endif  // PALVEX_JSON_GUARDED_H
