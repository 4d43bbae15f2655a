// How every measured row runs: the operation and its floor take turns inside the same
// benchmark (op then floor, floor then op, ...), each timed on the thread's CPU clock, so
// that a load that comes and goes on the machine falls on both alike. The row reports:
//   ratio       CPU time of the operation / CPU time of its floor
//   ratio_m     (rows that have one) CPU time of the operation / its mandated floor
//   alloc_x     bytes the operation allocates / `bytes` (one call, exact)
//   peak_x      highest live allocation during the call above the level before / `bytes`
//   allocs      number of allocations in one call (exact)
//   retained_x  (rows that set it) bytes still allocated after the first call beyond those
//               before it / `bytes`: what the engine keeps between calls
//   bytes       the data size the row is about
//   pause_ms    milliseconds of pause the engine asked the clock for in one call (exact)
//   pause_req_ms the pause the exchange requires (send-to-read pause, retry pause per
//               partial read): pause_ms beyond it would be the library's own waiting
// The time column is the operation's CPU time per call (manual time).
#ifndef PALVEX_BENCH_HARNESS_H
#define PALVEX_BENCH_HARNESS_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace bench {

double ThreadCpuSeconds();
double WallSeconds();

struct RowInfo {
  size_t bytes = 0;
  /// The engine's requested pauses so far; empty for rows without an engine clock.
  std::function<uint64_t()> paused;
  /// The pause one call requires; negative when the row has none to compare.
  double requiredPauseMs = -1;
  /// Wall milliseconds spent in the pauses so far (wall rows only).
  std::function<double()> slept;
  /// Bytes the first call left allocated (negative: not measured).
  double retainedBytes = -1;
  /// Untimed work after each call (emptying the simulator's record).
  std::function<void()> between;
};

/// Runs `first` and answers the bytes it left allocated.
double RetainedBy(const std::function<void()>& first);

void SetExactCounters(benchmark::State& state, const RowInfo& info, size_t allocated, size_t calls,
                      size_t peakAbove, double pausedMs);

/// `mandated`, when given, is the row's second floor: the work that the library's contract
/// itself requires (its read buffers, the answer collected, the copies it names), done as
/// plainly as possible; reported as `ratio_m` (operation / it) and `mandated_us`.
template <typename Op, typename Floor>
void RunPaired(benchmark::State& state, const RowInfo& info, Op&& op, Floor&& floor,
               const std::function<void()>& mandated = {});

/// Wall time on the operating system's clock with real pauses; reports `overhead_ms`, the
/// wall time of one call minus the pauses it asked for, and `own_ms`, the wall time
/// minus the time the pauses actually took (the system's sleep overshoot left out).
template <typename Op>
void RunWall(benchmark::State& state, const RowInfo& info, Op&& op);

}  // namespace bench

#include "bench/harness_impl.h"

#endif  // PALVEX_BENCH_HARNESS_H
