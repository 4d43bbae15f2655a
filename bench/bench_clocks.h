// The clocks the benchmarks hand to the engine. Both add up the pauses the engine asks
// for, so that a benchmark can set the pause it requested beside the pause its exchange
// requires.
#ifndef PALVEX_BENCH_BENCH_CLOCKS_H
#define PALVEX_BENCH_BENCH_CLOCKS_H

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/clock.h"

namespace bench {

/// SleepMs moves its own time on at once; nothing waits. Starts just below 2^32, as the
/// tests' clock does, so every run crosses the counter's wrap.
class VirtualClock final : public IClock {
 public:
  uint32_t NowMs() override { return now_; }
  void SleepMs(uint32_t ms) override {
    now_ += ms;
    paused_ += ms;
  }
  uint64_t PausedMs() const { return paused_; }

 private:
  uint32_t now_ = 0xFFFFFFFFu - 2500u;
  uint64_t paused_ = 0;
};

/// The operating system's clock, pauses included, with the pauses counted: those asked
/// for, and the wall time they took (the system's sleep overshoots a little).
class CountingSystemClock final : public IClock {
 public:
  CountingSystemClock() : system_(MakeSystemClock()) {}
  uint32_t NowMs() override { return system_->NowMs(); }
  void SleepMs(uint32_t ms) override {
    paused_ += ms;
    const auto start = std::chrono::steady_clock::now();
    system_->SleepMs(ms);
    slept_ +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  uint64_t PausedMs() const { return paused_; }
  double SleptMs() const { return slept_; }

 private:
  std::shared_ptr<IClock> system_;
  uint64_t paused_ = 0;
  double slept_ = 0;
};

}  // namespace bench

#endif  // PALVEX_BENCH_BENCH_CLOCKS_H
