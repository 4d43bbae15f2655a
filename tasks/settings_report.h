// What apply and restore came to, as every front end shows it: a line per key and per
// block, and one JSON object with each key's outcome (for scripts and configuration
// engines; docs/settings.md describes it).
#ifndef PALVEX_TASKS_SETTINGS_REPORT_H
#define PALVEX_TASKS_SETTINGS_REPORT_H

#include <string>

#include "tasks/apply_task.h"
#include "tasks/restore_task.h"

namespace palvex::tasks {

/// What the JSON object says beside the report.
struct ReportContext {
  std::string port;
  bool check = false;  ///< a dry run
  std::string error;   ///< the failure in words as the front end tells it; empty on success
};

/// One line for a key: "changed Setting/Density", with `values` also the old and new
/// values (`changed Setting/Density: "2" -> "5"`); a protected key says how to change it.
std::string KeyLine(const KeyOutcome& key, bool values);

/// One line for a block: "stored Logo/Header".
std::string BlockLine(const BlockOutcome& block);

/// "2 changed, 1 unchanged", counting each state that occurs, in KeyState order; "no keys"
/// for none.
std::string KeysSummary(const ApplyReport& report);

/// {"port":..,"check":BOOL,"changed":BOOL,"ok":BOOL,"identity":..,"keys":[{"key":..,
/// "outcome":"unchanged"|"changed"|"failed"|"would-change"|"protected","before":..,
/// "after":..}],"leftInSettingMode":BOOL,"error":".." (on failure)}; "before" absent for
/// a key the printer did not have. "changed": a key written and read back changed; in a
/// dry run (`context.check`), a key that would change, as configuration engines report a
/// check.
std::string ApplyReportJson(const ApplyReport& report, const ReportContext& context);

/// The apply object of the settings with "blocks":[{"name1":..,"name2":..,"outcome":..}]
/// and "blocksNote" (when the blocks were left alone); "changed" and "ok" for the whole
/// (in a dry run "changed" also when a block would be stored or deleted).
std::string RestoreReportJson(const RestoreReport& report, const ReportContext& context);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_SETTINGS_REPORT_H
