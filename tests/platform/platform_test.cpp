// The platform layer: elapsed time across the counter's wrap, the re-entrant engine lock,
// and the virtual clock the other tests stand on.
#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"
#include "platform/engine_lock.h"
#include "support/virtual_clock.h"

namespace {

TEST(ClockTest, ElapsedTimeIsCorrectAcrossTheWrap) {
  // The difference is taken modulo 2^32: 0xFFFFFFF0 to 0x10 is 16 ms up to the wrap and 16 after
  // it, so 0x20. A now one behind its start reads as 0xFFFFFFFF.
  struct Case {
    uint32_t start, now, elapsed;
  } cases[] = {
      {0, 0, 0},
      {100, 250, 150},
      {0xFFFFFFF0u, 0x10u, 0x20u},
      {0xFFFFFFFFu, 0u, 1u},
      {1u, 0u, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) EXPECT_EQ(c.elapsed, ElapsedMs(c.start, c.now)) << c.start;
}

TEST(ClockTest, VirtualClockAdvancesOnSleepAndWraps) {
  VirtualClock clock;
  const uint32_t start = clock.NowMs();
  EXPECT_GT(start, 0xFFFF0000u);  // just below 2^32
  // The start must lie within 5000 of 2^32, or this sleep would not carry the counter over the
  // wrap.
  clock.SleepMs(5000);
  EXPECT_LT(clock.NowMs(), start);  // wrapped
  EXPECT_EQ(5000u, ElapsedMs(start, clock.NowMs()));
  EXPECT_EQ(5000u, clock.Elapsed());
  ASSERT_EQ(1u, clock.Sleeps().size());
}

TEST(ClockTest, SystemClockDoesNotRunBackwards) {
  auto clock = MakeSystemClock();
  const uint32_t first = clock->NowMs();
  clock->SleepMs(0);
  // A step back of 1 ms would come out as 0xFFFFFFFF and break this bound.
  EXPECT_LT(ElapsedMs(first, clock->NowMs()), 60000u);
}

TEST(EngineLockTest, OwnerMayTakeItAgainAndOthersGetItAfterRelease) {
  EngineLock lock;
  lock.Lock();
  // The second Lock on one thread must not block, and each Lock needs its own Unlock.
  lock.Lock();
  lock.Unlock();
  lock.Unlock();
  bool taken = false;
  std::thread other([&] {
    EngineLockGuard guard(lock);
    taken = true;
  });
  // The join orders the write of taken before the read below, so a plain bool is enough.
  other.join();
  EXPECT_TRUE(taken);
}

}  // namespace
