// The texts `palvex fleet` shows on stderr: the progress line on a terminal and the
// summary at the end.
#ifndef PALVEX_CLI_FLEET_PROGRESS_TEXT_H
#define PALVEX_CLI_FLEET_PROGRESS_TEXT_H

#include <cstddef>
#include <string>

#include "cli/fleet/fleet_run.h"

namespace palvex::fleet {

/// "[#####-----] 120/200 done, 3 failed, 64 running, 41.2/s, 2 s left" in at most
/// `width` characters (the bar shrinks, then goes). While stopping, the rate and the time
/// left give way to a note that a second Ctrl-C ends the tool at once.
std::string ProgressLine(const RunCounts& counts, double elapsedSeconds, size_t width);

/// "1 min 05 s", "12 s", "0.4 s".
std::string DurationText(double seconds);

/// What a finished run came to.
struct Tally {
  size_t ok = 0;
  size_t failed = 0;
  size_t notRun = 0;
  size_t interrupted = 0;
  size_t mismatched = 0;         ///< another identity than the inventory's: not touched
  size_t leftInSettingMode = 0;  ///< of the printers run, those that may be in the setting mode
  // apply: of those ok, the printers changed (or, checked, that would change).
  bool counted = false;  ///< the run's results say whether they changed (apply)
  bool checked = false;  ///< apply --check: they would change
  size_t changed = 0;
  // diff: of those ok, the printers as wanted and drifted; of those failed, the
  // unreachable (the port did not open, or it failed or went silent).
  bool compared = false;
  size_t asWanted = 0;
  size_t drifted = 0;
  size_t unreachable = 0;
  size_t Total() const { return ok + failed + notRun + interrupted + mismatched; }
};

/// "200 printers: 195 succeeded, 5 failed, 0 not run (12 s, 64 at a time)", with
/// ", 2 left in the setting mode" after the counts when there are any and ", 1 identity
/// mismatch" after "failed"; apply: "195 succeeded (12 changed)" ("would change" with
/// --check). diff: "200 printers: 180 as wanted, 15 drifted, 4 unreachable, 1 mismatched,
/// 0 not run (...)" (", 2 failed" before "not run" for failures that are not unreachable).
std::string SummaryLine(const Tally& tally, double seconds, size_t jobs);

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_PROGRESS_TEXT_H
