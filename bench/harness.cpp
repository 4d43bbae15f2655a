#include "bench/harness.h"

#include <chrono>
#include <ctime>

namespace bench {

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double WallSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void SetExactCounters(benchmark::State& state, const RowInfo& info, size_t allocated,
                      size_t calls, size_t peakAbove, double pausedMs) {
  const double bytes = info.bytes != 0 ? static_cast<double>(info.bytes) : 1.0;
  state.counters["bytes"] = static_cast<double>(info.bytes);
  state.counters["alloc_x"] = static_cast<double>(allocated) / bytes;
  state.counters["peak_x"] = static_cast<double>(peakAbove) / bytes;
  state.counters["allocs"] = static_cast<double>(calls);
  if (info.paused) {
    state.counters["pause_ms"] = pausedMs;
    if (info.requiredPauseMs >= 0) state.counters["pause_req_ms"] = info.requiredPauseMs;
  }
}

}  // namespace bench
