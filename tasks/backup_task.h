// Taking a backup of a printer: its device information, identity, list of blocks and
// each block's bytes.
#ifndef PALVEX_TASKS_BACKUP_TASK_H
#define PALVEX_TASKS_BACKUP_TASK_H

#include <string>

#include "tasks/backup_file.h"
#include "tasks/identity.h"
#include "tasks/outcome.h"
#include "tasks/session.h"

namespace palvex::tasks {

struct BackupRequest {
  std::string identityKey = kDefaultIdentityKey;
  std::string expectedIdentity;  ///< empty: not checked
};

/// Loads the device information and reads the list of blocks, then each block it names
/// when the list has the form BlockNamesOf reads; otherwise (or when the list cannot be
/// read) the backup holds the settings alone, blocksSaved false and blocksNote saying why.
/// Fills every member of `*backup` but `created` and `version`. A failure to load, an
/// identity mismatch or a block that cannot be read is the outcome; `*backup` is then not
/// to be written.
Outcome TakeBackup(Session& session, const BackupRequest& request, Backup* backup);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_BACKUP_TASK_H
