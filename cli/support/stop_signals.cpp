/*
 * A watcher thread takes the end signals one by one and decides under the mutex what each means:
 * return when the object is ending, end the process, or ask the watched session to stop. Watch and
 * Signal share that state with it from other threads.
 */
#include "cli/support/stop_signals.h"

#include <cstdio>
#include <cstdlib>

namespace palvex::cli {
namespace {

[[noreturn]] void EndAtOnce(int signal, const std::string& port, bool watched) {
  if (watched) {
    std::fprintf(stderr,
                 "\nstopped at once: the printer may still be in its setting mode\n"
                 "  leave it with: palvex --port %s mode out\n",
                 port.c_str());
  }
  std::fflush(stderr);
  // SIGINT, number 2, gives exit code 130. _Exit runs no destructors.
  std::_Exit(128 + signal);
}

}  // namespace

// `signals` blocks them in the constructing thread before the watcher starts.
StopSignals::StopSignals() : watcher([this] { Take(); }) {}

StopSignals::~StopSignals() {
  {
    // Released before the join, since the watcher needs this mutex to read `ending`.
    std::lock_guard<std::mutex> lock(mutex);
    ending = true;
  }
  // Wakes the watcher's wait; `ending` tells it apart from a signal from outside.
  EndSignals::Wake(watcher);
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
  for (;;) {
    const int signal = signals.Wait();
    if (signal == 0) continue;
    // Held through RequestStop, so once Watch has replaced the session, the watcher no longer uses
    // the old one.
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
