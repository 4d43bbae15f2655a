/*
 * Blocks the chosen signals so that they stay pending until the owner collects them, waiting or
 * not.
 */
#include "cli/support/end_signals.h"

#include <pthread.h>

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

int EndSignals::Take(int* first) {
  int count = 0;
  const timespec now{0, 0};
  // A zero timeout only polls: with nothing pending the call returns -1 and the loop ends.
  for (int signal; (signal = sigtimedwait(&set, nullptr, &now)) > 0; ++count) {
    if (count == 0 && first != nullptr) *first = signal;
  }
  return count;
}

}  // namespace palvex::cli
