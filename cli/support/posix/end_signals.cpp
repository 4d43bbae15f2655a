#include "cli/support/end_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace palvex::cli {
namespace {

sigset_t SetOf(uint32_t mask) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal = 1; signal < 32; ++signal) {
    if ((mask & (uint32_t{1} << signal)) != 0) sigaddset(&set, signal);
  }
  return set;
}

}  // namespace

EndSignals::EndSignals(std::initializer_list<int> signals) {
  for (int signal : signals) mask |= uint32_t{1} << signal;
  const sigset_t set = SetOf(mask);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int EndSignals::Wait() {
  const sigset_t set = SetOf(mask);
  int signal = 0;
  sigwait(&set, &signal);
  return signal;
}

int EndSignals::WaitMs(uint32_t ms) {
  const sigset_t set = SetOf(mask);
  const timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  for (;;) {
    const int signal = sigtimedwait(&set, nullptr, &wait);
    if (signal > 0) return signal;
    // Interrupted by a signal not in the set: the wait is not worth resuming exactly.
    if (errno != EINTR) return 0;
  }
}

int EndSignals::Take(int* first) {
  const sigset_t set = SetOf(mask);
  int count = 0;
  const timespec now{0, 0};
  for (int signal; (signal = sigtimedwait(&set, nullptr, &now)) > 0; ++count) {
    if (count == 0 && first != nullptr) *first = signal;
  }
  return count;
}

// A signal sent to the thread itself is taken by its sigwait, as the thread blocks it.
void EndSignals::Wake(std::thread& waiter) { pthread_kill(waiter.native_handle(), SIGINT); }

int EndSignals::SelfSignal() { return SIGUSR1; }

// Sent to the process: the thread that waits for it takes it, as every thread blocks it.
void EndSignals::RaiseSelf() { kill(getpid(), SIGUSR1); }

}  // namespace palvex::cli
