// The outcome of a whole `palvex fleet` run as told on stderr at its end: the counts, and
// the first printers that failed by name.
#ifndef PALVEX_CLI_FLEET_RUN_SUMMARY_H
#define PALVEX_CLI_FLEET_RUN_SUMMARY_H

#include <cstddef>
#include <string>
#include <vector>

#include "cli/fleet/fleet_types.h"
#include "cli/fleet/progress_text.h"

namespace palvex::fleet {

class RunSummary {
 public:
  /// Counts `result` (and keeps it while fewer than ten failures are kept, and for diff
  /// likewise the printers drifted).
  void Count(const PrinterResult& result);
  /// The summary line, a line per failure kept (an identity mismatch with what was found,
  /// an apply with the keys not applied),
  /// and how many more failed (in the report at `report`, "-" for standard output), then a
  /// line per printer drifted with the keys that differ, then likewise a warning per
  /// printer that may still be in its setting mode, with the fix; each line ends in "\n".
  std::string Text(double seconds, size_t jobs, const std::string& report) const;
  const Tally& Totals() const { return tally; }

 private:
  Tally tally;
  std::vector<PrinterResult> failures;
  std::vector<PrinterResult> drifted;
  std::vector<PrinterResult> leftOn;  // the first printers left in their setting mode
};

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_RUN_SUMMARY_H
