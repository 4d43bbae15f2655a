// Time for the engine: every wait and time-out goes through one clock that the engine
// receives at construction, so tests run on a virtual clock.
#ifndef PALVEX_PLATFORM_CLOCK_H
#define PALVEX_PLATFORM_CLOCK_H

#include <cstdint>
#include <memory>

class IClock {
 public:
  virtual ~IClock() = default;
  /// A millisecond counter that wraps at 2^32.
  virtual uint32_t NowMs() = 0;
  /// Pauses the calling thread.
  virtual void SleepMs(uint32_t ms) = 0;
};

/// Milliseconds from `start` to `now`, correct across the counter's wrap.
inline uint32_t ElapsedMs(uint32_t start, uint32_t now) { return now - start; }

/// The operating system's clock: timeGetTime and Sleep on Windows, a monotonic clock
/// elsewhere.
std::shared_ptr<IClock> MakeSystemClock();

#endif  // PALVEX_PLATFORM_CLOCK_H
