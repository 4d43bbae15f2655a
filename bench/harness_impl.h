// Templates of harness.h.
#ifndef PALVEX_BENCH_HARNESS_IMPL_H
#define PALVEX_BENCH_HARNESS_IMPL_H

#include "bench/counting_allocator.h"

namespace bench {

// Works in stages that rely on their order: an untimed warm-up, one call for the exact counters,
// one timed call to size the batch, then the paired loop. `op`, `floor` and `mandated` are called
// many times over, so they must be repeatable.
template <typename Op, typename Floor>
void RunPaired(benchmark::State& state, const RowInfo& info, Op&& op, Floor&& floor,
               const std::function<void()>& mandated) {
  auto between = [&info] {
    if (info.between) info.between();
  };
  // Warm-up: buffers that keep their capacity between calls reach it here, so the exact
  // counters below describe a call in the steady state.
  op();
  floor();
  if (mandated) mandated();
  between();

  const uint64_t pausedBefore = info.paused ? info.paused() : 0;
  // Opened just before the call and read just after it: the constructor resets the process-wide
  // peak, and allocations made by between() must stay out of the figures.
  AllocationWindow window;
  op();
  const AllocationWindow::Result one = window.Take();
  const uint64_t pausedMs = info.paused ? info.paused() - pausedBefore : 0;
  between();

  // Short calls are timed in batches, so that reading the clock costs little beside them.
  const double single0 = ThreadCpuSeconds();
  op();
  const double single = ThreadCpuSeconds() - single0;
  between();
  // Aims at 50 microseconds a batch: a call of 4 gives 12, one above 50 gives 1. A reading of 0
  // goes to 1000 without a division.
  const size_t batch =
      single > 0 ? std::clamp<size_t>(static_cast<size_t>(50e-6 / single), 1, 1000) : 1000;

  // The operation and its floors in turns, the first of each iteration moving on by one.
  const int parts = mandated ? 3 : 2;
  double totals[3] = {0, 0, 0};
  int first = 0;
  for (auto _ : state) {
    double opTime = 0;
    for (int turn = 0; turn < parts; ++turn) {
      // With three parts and `first` at 1 the order is floor, mandated, op; the next iteration
      // starts at mandated.
      const int part = (first + turn) % parts;
      const double t0 = ThreadCpuSeconds();
      for (size_t i = 0; i < batch; ++i) {
        if (part == 0) {
          op();
        } else if (part == 1) {
          floor();
        } else {
          mandated();
        }
      }
      const double t = ThreadCpuSeconds() - t0;
      totals[part] += t;
      if (part == 0) {
        opTime = t;
        // Runs once after the whole batch, when its time is already taken.
        between();
      }
    }
    first = (first + 1) % parts;
    state.SetIterationTime(opTime / static_cast<double>(batch));
  }
  const double calls = static_cast<double>(state.iterations() * batch);
  state.counters["ratio"] = totals[1] > 0 ? totals[0] / totals[1] : 0;
  state.counters["floor_us"] = 1e6 * totals[1] / calls;
  if (mandated) {
    state.counters["ratio_m"] = totals[2] > 0 ? totals[0] / totals[2] : 0;
    state.counters["mandated_us"] = 1e6 * totals[2] / calls;
  }
  SetExactCounters(state, info, one.allocated, one.calls, one.peakAbove,
                   static_cast<double>(pausedMs));
  // Counts one call's bytes per iteration, without `batch`, because the iteration time set above
  // is also that of one call.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(info.bytes));
}

template <typename Op>
void RunWall(benchmark::State& state, const RowInfo& info, Op&& op) {
  auto between = [&info] {
    if (info.between) info.between();
  };
  op();
  between();
  double overhead = 0;
  double own = 0;
  double pauses = 0;
  for (auto _ : state) {
    // Both `paused` and `slept` must be set for a wall row: calling an empty std::function throws.
    const uint64_t paused0 = info.paused();
    const double slept0 = info.slept();
    const double t0 = WallSeconds();
    op();
    const double t = WallSeconds() - t0;
    const double paused = static_cast<double>(info.paused() - paused0);
    state.SetIterationTime(t);
    // A call of 12.5 ms that asked for 10 ms and slept 10.25 ms adds 2.5 to `overhead` and 2.25 to
    // `own`.
    overhead += t * 1e3 - paused;
    own += t * 1e3 - (info.slept() - slept0);
    pauses += paused;
    between();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["overhead_ms"] = overhead / n;
  state.counters["own_ms"] = own / n;
  SetExactCounters(state, info, 0, 0, 0, pauses / n);
  // Allocations are not measured here, so the zeros passed above are taken out of the report.
  state.counters.erase("alloc_x");
  state.counters.erase("peak_x");
  state.counters.erase("allocs");
}

}  // namespace bench

#endif  // PALVEX_BENCH_HARNESS_IMPL_H
