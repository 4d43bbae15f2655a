// What `palvex fleet` works on and what it finds out: a printer of the inventory and the
// outcome of the operation on it.
#ifndef PALVEX_CLI_FLEET_FLEET_TYPES_H
#define PALVEX_CLI_FLEET_FLEET_TYPES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "palvex/palvex.h"
#include "tasks/profile.h"

namespace palvex::fleet {

/// One printer: its port address, its name (the address when the inventory gives none),
/// the inventory line it came from (0 when it came from elsewhere) and the identity the
/// inventory expects there (empty: not checked).
struct Printer {
  // A constructor, so that {uri, name, line} leaves the identity empty without a warning.
  Printer(std::string uri = "", std::string name = "", size_t line = 0, std::string identity = "")
      : uri(std::move(uri)), name(std::move(name)), line(line), identity(std::move(identity)) {}
  std::string uri;
  std::string name;
  size_t line = 0;
  std::string identity;
};

enum class Outcome {
  Ok,           ///< the operation succeeded
  Failed,       ///< the port could not be opened or the library reported a failure
  NotRun,       ///< never started: the run was interrupted or stopped first
  Interrupted,  ///< started, then abandoned when the tool was ended at once
  /// the printer's identity is not the one the inventory expects: it was not touched
  Mismatch,
};

/// "ok", "failed", "not-run", "interrupted", "mismatch": the status in a report line.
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

  /// What the settings operations add to the report line.
  enum class Keys {
    None,      ///< no per-key outcomes
    Applied,   ///< apply: "changed" (a key written and read back changed) and "keys"
    Checked,   ///< apply --check: "changed" (a key would change) and "keys"
    Compared,  ///< diff: "drifted" (a key differs from the profile) and the keys that do
  };
  Keys keysKind = Keys::None;
  std::vector<tasks::KeyOutcome> keys;  ///< apply, diff: the wanted keys' outcomes
  bool changed = false;                 ///< apply: changed; --check, diff: would change
  std::string identity;                 ///< the printer's identity where it was read
  std::string file;                     ///< backup: the file written
  std::string backup;                   ///< backup: the file's text, until it is written
};

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_FLEET_TYPES_H
