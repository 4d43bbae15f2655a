// A clock for tests: SleepMs advances its own time at once, so no test waits for real
// time. It starts just below 2^32 so that every engine run crosses the counter's wrap.
#ifndef PALVEX_TESTS_SUPPORT_VIRTUAL_CLOCK_H
#define PALVEX_TESTS_SUPPORT_VIRTUAL_CLOCK_H

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/clock.h"

class VirtualClock final : public IClock {
 public:
  static constexpr uint32_t kDefaultStart = 0xFFFFFFFFu - 2500u;

  explicit VirtualClock(uint32_t start = kDefaultStart) : nowMs(start), startMs(start) {}

  uint32_t NowMs() override { return nowMs; }
  void SleepMs(uint32_t ms) override {
    sleeps.push_back(ms);
    nowMs += ms;
  }

  /// Moves time on without a sleep (the port's own waits, say).
  void Advance(uint32_t ms) { nowMs += ms; }
  /// Milliseconds since construction, across the wrap.
  uint32_t Elapsed() const { return nowMs - startMs; }
  uint32_t Start() const { return startMs; }
  const std::vector<uint32_t>& Sleeps() const { return sleeps; }

 private:
  uint32_t nowMs;
  uint32_t startMs;
  std::vector<uint32_t> sleeps;
};

inline std::shared_ptr<VirtualClock> MakeVirtualClock(
    uint32_t start = VirtualClock::kDefaultStart) {
  return std::make_shared<VirtualClock>(start);
}

#endif  // PALVEX_TESTS_SUPPORT_VIRTUAL_CLOCK_H
