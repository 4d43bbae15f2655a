/*
 * Supplies the system clock from std::chrono::steady_clock, so a change to the wall clock does not
 * disturb a wait that is measured with ElapsedMs.
 */
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace {

class PosixClock final : public IClock {
 public:
  // The steady clock's epoch is unspecified, so a single reading means nothing; use the difference
  // of two.
  uint32_t NowMs() override {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Truncation to 32 bits is the wrap that callers expect.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
  void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

std::shared_ptr<IClock> MakeSystemClock() { return std::make_shared<PosixClock>(); }
