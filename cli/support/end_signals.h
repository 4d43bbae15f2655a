// The signals that end a long-running command (sim, serve, fleet), taken only by the
// thread that asks for them.
#ifndef PALVEX_CLI_SUPPORT_END_SIGNALS_H
#define PALVEX_CLI_SUPPORT_END_SIGNALS_H

#include <signal.h>

#include <initializer_list>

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
  /// How many came since the last look, without waiting; the first of them in `*first`
  /// when any came and `first` is given.
  int Take(int* first = nullptr);

 private:
  sigset_t set;
};

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_END_SIGNALS_H
