// The signals that end a long-running command (sim, serve, fleet), taken only by the
// thread that asks for them. On POSIX they are signals; on Windows the console's control
// events stand for them: Ctrl-C and Ctrl-Break for SIGINT, the console closed, a log-off
// or a shut-down for SIGTERM. The system's calls are in a file per system.
#ifndef PALVEX_CLI_SUPPORT_END_SIGNALS_H
#define PALVEX_CLI_SUPPORT_END_SIGNALS_H

#include <signal.h>

#include <cstdint>
#include <initializer_list>
#include <thread>

namespace palvex::cli {

/// Blocks `signals` in the calling thread from construction on, before any worker thread
/// starts: threads inherit the mask, so that no worker is interrupted by them and they
/// wait until the owner looks. They stay blocked afterwards, since the tool ends after its
/// command, and one that came too late must not replace the command's exit code.
class EndSignals {
 public:
  explicit EndSignals(std::initializer_list<int> signals);

  /// Waits for one of them and returns it.
  int Wait();
  /// Waits at most `ms` for one of them; the signal, or 0 when none came in that time.
  int WaitMs(uint32_t ms);
  /// How many came since the last look, without waiting; the first of them in `*first`
  /// when any came and `first` is given.
  int Take(int* first = nullptr);

  /// Makes the Wait of `waiter`, a thread of this process, return SIGINT without one from
  /// outside: how its owner ends a thread that waits for them.
  static void Wake(std::thread& waiter);

  /// The signal the tool sends itself (RaiseSelf) to wake the thread that waits for its
  /// end signals with news of its own: SIGUSR1 on POSIX; on Windows a number that no
  /// console event stands for. An EndSignals that takes it lists it among its signals.
  static int SelfSignal();
  /// Sends SelfSignal() to the process, for the EndSignals that takes it.
  static void RaiseSelf();

 private:
  uint32_t mask = 0;  // bit n: signal n (every one of them is below 32)
};

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_END_SIGNALS_H
