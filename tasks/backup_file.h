// The backup file: a printer's device information, its list of blocks and each block's
// bytes (base64) with its SHA-256 digest, with when, from where and from whom it was taken.
// JSON at its top level; docs/settings.md describes each member.
#ifndef PALVEX_TASKS_BACKUP_FILE_H
#define PALVEX_TASKS_BACKUP_FILE_H

#include <optional>
#include <string>
#include <vector>

#include "tasks/block_tasks.h"
#include "tasks/settings_diff.h"

namespace palvex::tasks {

/// The backup format's version, the value of its "palvexBackup" member.
constexpr int kBackupFormat = 1;

struct SavedBlock {
  BlockName name;
  Bytes bytes;
};

struct Backup {
  std::string created;      ///< when, UTC, "2026-12-26T05:46:03Z"
  std::string port;         ///< the printer's port address
  std::string version;      ///< the palvex version that took it
  std::string identityKey;  ///< the key path of the printer's identity
  std::string identity;     ///< its value; empty when the printer has none there
  std::string settings;     ///< the device document, compact JSON
  bool blocksSaved = false;
  std::string blocksNote;  ///< why the blocks were not saved; empty when they were
  std::string blockList;   ///< the printer's list of blocks as JSON; empty when not read
  std::vector<SavedBlock> blocks;
};

/// The backup as pretty JSON text (two-space indent, ending with a new line).
std::string BackupJson(const Backup& backup);

/// True when `text` is a JSON object with a "palvexBackup" member: a backup, sound or not.
bool IsBackup(const std::string& text);

/// A backup file's text; nothing, with the reason in `*error`, when it is no backup of a
/// known format or a block's bytes do not match its size or SHA-256 digest.
std::optional<Backup> ParseBackup(const std::string& text, std::string* error);

/// Each block's "NAME1/NAME2" to its SHA-256 digest as a JSON string, for Diff.
Leaves BlockDigests(const Backup& backup);

/// The blocks that a list of the form {"Blocks":[{"Name1":..,"Name2":..,"Size":N},...]}
/// names; nothing when the list has another form.
std::optional<std::vector<BlockName>> BlockNamesOf(const std::string& listJson);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_BACKUP_FILE_H
