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
  size_t leftInSettingMode = 0;  ///< of the printers run, those that may be in the setting mode
  size_t Total() const { return ok + failed + notRun + interrupted; }
};

/// "200 printers: 195 succeeded, 5 failed, 0 not run (12 s, 64 at a time)", with
/// ", 2 left in the setting mode" after the counts when there are any.
std::string SummaryLine(const Tally& tally, double seconds, size_t jobs);

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_PROGRESS_TEXT_H
