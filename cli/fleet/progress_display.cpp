/*
 * Redraws one stderr line in place by returning to its start and erasing what is left of the old
 * text, and remembers whether a line stands there to be cleared.
 */
#include "cli/fleet/progress_display.h"

#include <cstddef>
#include <cstdio>

#include "cli/console/console.h"
#include "cli/fleet/progress_text.h"

namespace palvex::fleet {

void ProgressDisplay::Draw(const RunCounts& counts, double seconds) {
  if (!shown) return;
  const size_t columns = cli::ErrorColumns();
  // One column stays free so the cursor does not wrap; 0 or 1 columns give 79.
  const size_t width = columns > 1 ? columns - 1 : 79;
  std::fprintf(stderr, "\r%s\x1b[K", ProgressLine(counts, seconds, width).c_str());
  std::fflush(stderr);
  drawn = true;
}

void ProgressDisplay::Clear() {
  if (!drawn) return;
  std::fprintf(stderr, "\r\x1b[K");
  std::fflush(stderr);
  drawn = false;
}

}  // namespace palvex::fleet
