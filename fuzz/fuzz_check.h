// A broken property found by a fuzz target: described on stderr, then abort(), which
// libFuzzer records as a crash with the input that caused it.
#ifndef PALVEX_FUZZ_FUZZ_CHECK_H
#define PALVEX_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                   \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "%s:%d: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (false)

#endif  // PALVEX_FUZZ_FUZZ_CHECK_H
