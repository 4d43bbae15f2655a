// What `palvex fleet` works on and what it finds out: a printer of the inventory and the
// outcome of the operation on it.
#ifndef PALVEX_CLI_FLEET_FLEET_TYPES_H
#define PALVEX_CLI_FLEET_FLEET_TYPES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "palvex/palvex.h"

namespace palvex::fleet {

/// One printer: its port address, its name (the address when the inventory gives none)
/// and the inventory line it came from (0 when it came from elsewhere).
struct Printer {
  std::string uri;
  std::string name;
  size_t line = 0;
};

enum class Outcome {
  Ok,           ///< the operation succeeded
  Failed,       ///< the port could not be opened or the library reported a failure
  NotRun,       ///< never started: the run was interrupted first
  Interrupted,  ///< started, then abandoned when the tool was ended at once
};

/// "ok", "failed", "not-run", "interrupted": the status in a report line.
const char* OutcomeName(Outcome outcome);

struct PrinterResult {
  Printer printer;
  Outcome outcome = Outcome::NotRun;
  int32_t result = 0;  ///< the library's result code; 0 for NotRun and Interrupted
  std::string words;   ///< the result in words, or why the printer was not run
  std::string step;    ///< on failure: the call that failed ("Load", "opening the port", ...)
  std::string detail;  ///< on failure: more words, e.g. why the port did not open
  uint64_t ms = 0;     ///< time taken on this printer
  std::string values;  ///< compact JSON object of the values read; empty: none
  /// The result of the ModeOut that ended the work when it failed, whatever the status: the
  /// printer may still be in its setting mode. PALVEX_SUCCESS otherwise.
  int32_t modeOut = PALVEX_SUCCESS;
  bool LeftInSettingMode() const { return modeOut != PALVEX_SUCCESS; }
};

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_FLEET_TYPES_H
