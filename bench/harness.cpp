/*
 * Reads the thread's CPU time and a steady wall clock in seconds, turns one call's measurements
 * into a row's counters, and measures what a call leaves allocated.
 */
#include "bench/harness.h"

#include <chrono>
#include <ctime>

#include "bench/counting_allocator.h"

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

void SetExactCounters(benchmark::State& state, const RowInfo& info, size_t allocated, size_t calls,
                      size_t peakAbove, double pausedMs) {
  // A row of 0 bytes is divided by 1 instead, so its ratios read as plain byte counts.
  const double bytes = info.bytes != 0 ? static_cast<double>(info.bytes) : 1.0;
  state.counters["bytes"] = static_cast<double>(info.bytes);
  state.counters["alloc_x"] = static_cast<double>(allocated) / bytes;
  state.counters["peak_x"] = static_cast<double>(peakAbove) / bytes;
  state.counters["allocs"] = static_cast<double>(calls);
  if (info.retainedBytes >= 0) state.counters["retained_x"] = info.retainedBytes / bytes;
  if (info.paused) {
    state.counters["pause_ms"] = pausedMs;
    if (info.requiredPauseMs >= 0) state.counters["pause_req_ms"] = info.requiredPauseMs;
  }
}

double RetainedBy(const std::function<void()>& first) {
  const size_t before = CurrentAllocations().live;
  first();
  const size_t after = CurrentAllocations().live;
  // A call that frees more than it allocates would wrap the unsigned difference; it counts as 0.
  return after > before ? static_cast<double>(after - before) : 0.0;
}

}  // namespace bench
