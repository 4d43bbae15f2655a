// The progress line of `palvex fleet` on stderr, redrawn in place, when stderr is a
// terminal.
#ifndef PALVEX_CLI_FLEET_PROGRESS_DISPLAY_H
#define PALVEX_CLI_FLEET_PROGRESS_DISPLAY_H

#include "cli/fleet/fleet_run.h"

namespace palvex::fleet {

class ProgressDisplay {
 public:
  /// Draws nothing unless `shown`.
  explicit ProgressDisplay(bool shown) : shown(shown) {}

  /// The line for `counts` after `seconds`, as wide as the terminal allows.
  void Draw(const RunCounts& counts, double seconds);
  /// Clears a line drawn, so that other output starts on a clean one.
  void Clear();

 private:
  bool shown;
  bool drawn = false;
};

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_PROGRESS_DISPLAY_H
