#include "cli/support/end_signals.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace palvex::cli {

EndSignals::EndSignals(std::initializer_list<int> signals) {
  sigemptyset(&set);
  for (int signal : signals) sigaddset(&set, signal);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int EndSignals::Wait() {
  int signal = 0;
  sigwait(&set, &signal);
  return signal;
}

int EndSignals::WaitMs(uint32_t ms) {
  const timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  for (;;) {
    const int signal = sigtimedwait(&set, nullptr, &wait);
    if (signal > 0) return signal;
    // Interrupted by a signal not in the set: the wait is not worth resuming exactly.
    if (errno != EINTR) return 0;
  }
}

int EndSignals::Take(int* first) {
  int count = 0;
  const timespec now{0, 0};
  for (int signal; (signal = sigtimedwait(&set, nullptr, &now)) > 0; ++count) {
    if (count == 0 && first != nullptr) *first = signal;
  }
  return count;
}

}  // namespace palvex::cli
