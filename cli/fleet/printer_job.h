// The operation `palvex fleet` carries out on each printer: a session of the printer
// tasks on its port and the task of the operation on it, so that the steps and their
// setting-mode handling are those of the single-printer commands (palvex info, get, set,
// block put, block delete).
#ifndef PALVEX_CLI_FLEET_PRINTER_JOB_H
#define PALVEX_CLI_FLEET_PRINTER_JOB_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/fleet/fleet_types.h"
#include "tasks/apply_task.h"
#include "tasks/changes.h"
#include "tasks/identity.h"
#include "tasks/outcome.h"
#include "tasks/session.h"
#include "tasks/status_tasks.h"

namespace palvex::fleet {

struct Operation {
  enum class Kind { Info, Get, Set, BlockPut, BlockDelete, Status, Backup, Apply, Diff };
  Kind kind = Kind::Info;
  std::vector<std::string> keys;  ///< Get: key paths
  tasks::Changes changes;         ///< Set: key path, value
  std::string name1;              ///< BlockPut, BlockDelete
  std::string name2;
  std::shared_ptr<const std::vector<uint8_t>> data;  ///< BlockPut: the bytes
  uint32_t putTimeoutMs = 0;  ///< BlockPut: the wait for the answer; 0: from the size
  bool modeSwitch = true;     ///< Set and the block operations inside the setting mode

  uint32_t statusTimeoutMs = tasks::kDefaultStatusTimeoutMs;  ///< Status: the answer's wait
  /// The key path of a printer's identity, checked where the inventory gives one.
  std::string identityKey = tasks::kDefaultIdentityKey;
  /// Apply, Diff: the wanted settings and protected keys (the expected identity is each
  /// printer's own); Diff and a checked Apply write nothing.
  std::shared_ptr<const tasks::ApplyRequest> settings;
  /// "info", "get", "set", "block put", "block delete", "status", "backup", "apply",
  /// "diff".
  std::string Name() const;
};

/// Opens the session on a printer; null with `*failure` saying why. Tests hand in one that
/// runs the simulated printer and its engine on a virtual clock.
using SessionFactory =
    std::function<std::unique_ptr<tasks::Session>(const tasks::SessionOptions& options,
                                                  tasks::Outcome* failure)>;

/// The connect retries of a network printer whose address gives none (`retry=N`): a
/// printer busy with the shop's till for a moment is tried again (1.75 s of pauses).
constexpr uint32_t kFleetConnectRetries = 3;

/// Runs `operation` on `printer` and says how it went: Ok, or Failed with the result
/// code, its words and the step that failed ("opening the port", "Load", "GetValue KEY",
/// "SetValue KEY", "ModeIn", "SetDeviceInfo", ...). Info gives the device information as
/// its values, Get an object of each key path and its value (a string, or the JSON found
/// there), Status {"state":"ready"|"paper-near-end"|"paper-out","statusByte":n} (a printer
/// whose status is unknown fails, step "GS r 1"). Set puts the changes into an emptied
/// change document. Backup gives the backup file's text (created now, this palvex's
/// version) and the identity; Apply and Diff (tasks::Apply, Diff as a check) give each
/// key's outcome and whether a key changed or would. Where the printer's inventory line
/// expects an identity, a printer with another is Mismatch and not touched: backup, apply
/// and diff check it on their own load, the others but status load and check it first.
/// The session comes from
/// `sessions`, by default tasks::Session::Open on the printer's address, a network
/// address with kFleetConnectRetries unless it gives its own. Once `*stop` is
/// true (the run is stopping) the session starts no call but the mode-out, and a task it
/// kept from its next call is Interrupted, with that call as the step. Throws nothing but
/// std::bad_alloc.
PrinterResult RunPrinterJob(const Operation& operation, const Printer& printer,
                            const SessionFactory& sessions = {},
                            const std::atomic<bool>* stop = nullptr);

/// The step a report line names for a failed task: its call, with the key path for the
/// value calls ("GetValue KEY", "SetValue KEY"); "opening the port" when the session did
/// not open.
std::string ReportStep(const tasks::Outcome& outcome);

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_PRINTER_JOB_H
