// Restoring a backup onto a printer: its settings applied as Apply does (protected keys
// and the identity check included), then each block stored that is missing or whose bytes
// differ, and optionally the blocks the backup does not hold deleted.
#ifndef PALVEX_TASKS_RESTORE_TASK_H
#define PALVEX_TASKS_RESTORE_TASK_H

#include <string>
#include <vector>

#include "tasks/apply_task.h"
#include "tasks/backup_file.h"

namespace palvex::tasks {

struct RestoreRequest {
  /// How the settings are applied; its `wanted` is taken from the backup.
  ApplyRequest settings;
  bool settingsOnly = false;  ///< the blocks left as they are
  bool prune = false;         ///< delete the printer's blocks that the backup does not hold
};

enum class BlockState {
  Unchanged,    ///< on the printer with the same bytes (SHA-256); not written again
  Stored,       ///< stored, and listed afterwards
  Deleted,      ///< deleted (prune), and no longer listed
  WouldStore,   ///< a dry run: it would be stored
  WouldDelete,  ///< a dry run: it would be deleted
  Failed,       ///< its read, store or delete failed, or the list read back says otherwise
  NotRun,       ///< not tried: an earlier step failed
};

/// "unchanged", "stored", "deleted", "would-store", "would-delete", "failed", "not-run"
const char* BlockStateName(BlockState state);

struct BlockOutcome {
  BlockName name;
  BlockState state = BlockState::NotRun;
};

struct RestoreReport {
  ApplyReport settings;
  std::vector<BlockOutcome> blocks;  ///< the backup's blocks, then those pruned
  std::string blocksNote;            ///< why the blocks were left alone; empty when not
  bool changed = false;              ///< a setting changed, or a block stored or deleted
  Outcome outcome;                   ///< success, or the first failure
};

/// Applies the backup's settings; when that succeeds, and unless settingsOnly (or the
/// backup holds no blocks, or the printer's list has a form BlockNamesOf does not read), reads
/// the list, reads each listed block of the backup to compare its digest, stores those
/// that are missing or differ, deletes (prune) those the backup lacks, and reads the list
/// back to verify. `request.settings.check` writes, stores and deletes nothing.
RestoreReport Restore(Session& session, const Backup& backup, const RestoreRequest& request);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_RESTORE_TASK_H
