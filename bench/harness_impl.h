// Templates of harness.h.
#ifndef PALVEX_BENCH_HARNESS_IMPL_H
#define PALVEX_BENCH_HARNESS_IMPL_H

#include "bench/counting_allocator.h"

namespace bench {

template <typename Op, typename Floor>
void RunPaired(benchmark::State& state, const RowInfo& info, Op&& op, Floor&& floor) {
  auto between = [&info] {
    if (info.between) info.between();
  };
  // Warm-up: buffers that keep their capacity between calls reach it here, so the exact
  // counters below describe a call in the steady state.
  op();
  floor();
  between();

  const uint64_t pausedBefore = info.paused ? info.paused() : 0;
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
  const size_t batch =
      single > 0 ? std::clamp<size_t>(static_cast<size_t>(50e-6 / single), 1, 1000) : 1000;

  double opTotal = 0;
  double floorTotal = 0;
  bool opFirst = true;
  for (auto _ : state) {
    double opTime = 0;
    double floorTime = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool runOp = (turn == 0) == opFirst;
      const double t0 = ThreadCpuSeconds();
      for (size_t i = 0; i < batch; ++i) {
        if (runOp) {
          op();
        } else {
          floor();
        }
      }
      const double t = ThreadCpuSeconds() - t0;
      (runOp ? opTime : floorTime) = t;
      if (runOp) between();
    }
    opFirst = !opFirst;
    opTotal += opTime;
    floorTotal += floorTime;
    state.SetIterationTime(opTime / static_cast<double>(batch));
  }
  state.counters["ratio"] = floorTotal > 0 ? opTotal / floorTotal : 0;
  state.counters["floor_us"] = 1e6 * floorTotal / static_cast<double>(state.iterations() * batch);
  SetExactCounters(state, info, one.allocated, one.calls, one.peakAbove,
                   static_cast<double>(pausedMs));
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
    const uint64_t paused0 = info.paused();
    const double slept0 = info.slept();
    const double t0 = WallSeconds();
    op();
    const double t = WallSeconds() - t0;
    const double paused = static_cast<double>(info.paused() - paused0);
    state.SetIterationTime(t);
    overhead += t * 1e3 - paused;
    own += t * 1e3 - (info.slept() - slept0);
    pauses += paused;
    between();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["overhead_ms"] = overhead / n;
  state.counters["own_ms"] = own / n;
  SetExactCounters(state, info, 0, 0, 0, pauses / n);
  state.counters.erase("alloc_x");
  state.counters.erase("peak_x");
  state.counters.erase("allocs");
}

}  // namespace bench

#endif  // PALVEX_BENCH_HARNESS_IMPL_H
