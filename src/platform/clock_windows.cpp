// The system clock on Windows: the multimedia timer for elapsed time and Sleep for pauses.
#include <windows.h>
#include <mmsystem.h>

#include "platform/clock.h"

namespace {

class WindowsClock final : public IClock {
 public:
  // timeGetTime counts milliseconds since boot and wraps at 2^32, which is the wrap that
  // ElapsedMs expects.
  uint32_t NowMs() override { return static_cast<uint32_t>(timeGetTime()); }
  void SleepMs(uint32_t ms) override { Sleep(static_cast<DWORD>(ms)); }
};

}  // namespace

std::shared_ptr<IClock> MakeSystemClock() { return std::make_shared<WindowsClock>(); }
