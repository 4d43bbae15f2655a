#include "tasks/backup_task.h"

#include <utility>

#include "tasks/device_tasks.h"

namespace palvex::tasks {
namespace {

void KeepModeOut(Outcome* into, const Outcome& step) {
  if (!into->LeftInSettingMode()) into->modeOut = step.modeOut;
}

// The blocks the list names into `*backup`; a list that cannot be read or has another
// form leaves them out with the reason in blocksNote. The outcome is a block's read.
Outcome SaveBlocks(Session& session, Backup* backup, Outcome* steps) {
  std::string list;
  const Outcome listed = ListBlocks(session, &list);
  KeepModeOut(steps, listed);
  if (!listed.Ok()) {
    if (listed.at == FailedAt::Interrupted) return listed;
    backup->blocksNote = "the list of blocks could not be read: " + listed.Line();
    return {};
  }
  backup->blockList = list;
  const auto names = BlockNamesOf(list);
  if (!names) {
    backup->blocksNote = "the printer's list of blocks has a form palvex does not read";
    return {};
  }
  for (const BlockName& name : *names) {
    SavedBlock block{name, {}};
    const Outcome read = ReadBlock(session, name, &block.bytes);
    KeepModeOut(steps, read);
    if (!read.Ok()) return read;
    backup->blocks.push_back(std::move(block));
  }
  backup->blocksSaved = true;
  return {};
}

}  // namespace

Outcome TakeBackup(Session& session, const BackupRequest& request, Backup* backup) {
  Outcome steps = ReadDeviceInfo(session, &backup->settings);
  if (!steps.Ok()) return steps;
  backup->port = session.Address();
  backup->identityKey = request.identityKey;
  backup->identity = IdentityOf(backup->settings, request.identityKey);
  Outcome outcome = CheckIdentity(backup->settings, request.identityKey, request.expectedIdentity);
  if (outcome.Ok()) outcome = SaveBlocks(session, backup, &steps);
  outcome.modeOut = steps.modeOut;
  return outcome;
}

}  // namespace palvex::tasks
