#include "cli/support/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

namespace palvex::cli {
namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

[[noreturn]] void EndAtOnce(int signal, const std::string& port, bool watched) {
  if (watched) {
    std::fprintf(stderr,
                 "\nstopped at once: the printer may still be in its setting mode\n"
                 "  leave it with: palvex --port %s mode out\n",
                 port.c_str());
  }
  std::fflush(stderr);
  std::_Exit(128 + signal);
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher = std::thread([this] { Take(); });
}

StopSignals::~StopSignals() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    ending = true;
  }
  // Wakes the watcher's sigwait; `ending` tells it apart from a signal from outside.
  pthread_kill(watcher.native_handle(), SIGINT);
  watcher.join();
}

void StopSignals::Watch(tasks::Session* watched, const std::string& address, bool leavesMode) {
  std::lock_guard<std::mutex> lock(mutex);
  session = watched;
  port = address;
  leaves = leavesMode;
}

int StopSignals::Signal() const {
  std::lock_guard<std::mutex> lock(mutex);
  return first;
}

void StopSignals::Take() {
  const sigset_t set = StopSet();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    std::lock_guard<std::mutex> lock(mutex);
    if (ending) return;
    if (session == nullptr) EndAtOnce(signal, port, false);
    if (first != 0) EndAtOnce(signal, port, true);
    first = signal;
    session->RequestStop();
    std::fprintf(stderr,
                 "\nstopping: the running printer call ends first%s (a second %s ends at once)\n",
                 leaves ? ", then the printer leaves its setting mode" : "",
                 signal == SIGINT ? "Ctrl-C" : "SIGTERM");
    std::fflush(stderr);
  }
}

}  // namespace palvex::cli
