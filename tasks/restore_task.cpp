/*
 * Restores a backup in two stages on one session: the settings go through Apply, and only when
 * that succeeds do the block steps run. Restore seeds report.blocks with one entry per saved
 * block, in the backup's order, and RestoreBlocks relies on that to pair the two by index. One
 * list of the printer's blocks, read before any store, decides both what to compare and what to
 * prune; after writes a second one is read to check the result. Each step's Outcome is folded into
 * report.outcome by KeepFirst, and a failure there stops further stores and deletes.
 */
#include "tasks/restore_task.h"

#include <algorithm>
#include <utility>

#include "tasks/block_tasks.h"
#include "tasks/digest.h"

namespace palvex::tasks {
namespace {

using Names = std::vector<BlockName>;

bool Holds(const Names& names, const BlockName& name) {
  return std::any_of(names.begin(), names.end(), [&name](const BlockName& n) {
    return n.name1 == name.name1 && n.name2 == name.name2;
  });
}

// The printer's block names; nothing with the outcome in `*failure`, or with the note
// when the list has another form.
std::optional<Names> Listed(Session& session, RestoreReport* report, Outcome* failure) {
  std::string list;
  *failure = ListBlocks(session, &list);
  if (!failure->Ok()) return std::nullopt;
  auto names = BlockNamesOf(list);
  // An unreadable list leaves `*failure` a success, which is how callers tell it from a list call
  // that failed.
  if (!names) report->blocksNote = "the printer's list of blocks has a form palvex does not read";
  return names;
}

// Stores one block unless the printer holds the same bytes.
Outcome RestoreBlock(Session& session, const SavedBlock& saved, const Names& listed, bool check,
                     BlockState* state) {
  if (Holds(listed, saved.name)) {
    Bytes current;
    const Outcome read = ReadBlock(session, saved.name, &current);
    if (!read.Ok()) {
      *state = BlockState::Failed;
      return read;
    }
    if (Sha256Hex(current) == Sha256Hex(saved.bytes)) {
      *state = BlockState::Unchanged;
      return read;
    }
  }
  // Tested only after the comparison, so a dry run still reads the listed blocks and can tell
  // Unchanged from WouldStore.
  if (check) {
    *state = BlockState::WouldStore;
    return {};
  }
  const Outcome stored = StoreBlock(session, saved.name, saved.bytes);
  *state = stored.Ok() ? BlockState::Stored : BlockState::Failed;
  return stored;
}

// Every block stored is listed and every block deleted is not; else it is Failed.
Outcome VerifyBlocks(Session& session, RestoreReport* report) {
  Outcome failure;
  const auto listed = Listed(session, report, &failure);
  if (!listed && !failure.Ok()) return failure;
  // The list was read but not understood. After writes that is a failure, since nothing can be
  // confirmed; before them RestoreBlocks only leaves the note.
  if (!listed) {
    return Outcome::Failed(PALVEX_ERROR_MALFORMED, FailedAt::Library, "GetBlockDataInfo",
                           "verifying the blocks", report->blocksNote);
  }
  std::string wrong;
  for (BlockOutcome& block : report->blocks) {
    const bool there = Holds(*listed, block.name);
    // Only presence is checked here, not the bytes. Blocks in other states are passed over, as no
    // store or delete is claimed for them.
    if ((block.state == BlockState::Stored && !there) ||
        (block.state == BlockState::Deleted && there)) {
      block.state = BlockState::Failed;
      wrong += (wrong.empty() ? "" : ", ") + block.name.Text();
    }
  }
  if (wrong.empty()) return failure;
  return Outcome::Failed(PALVEX_ERROR_WRITE_REFUSED, FailedAt::Library, "GetBlockDataInfo",
                         "verifying the blocks", "the list read back says otherwise of " + wrong);
}

void KeepFirst(Outcome* into, const Outcome& step) {
  // Worked out before the assignment below, which would overwrite it. A printer left in the
  // setting mode stays recorded even when later steps succeed, and a later failure to leave is
  // taken up even when `into` already holds an earlier error.
  const int32_t modeOut = into->LeftInSettingMode() ? into->modeOut : step.modeOut;
  if (into->Ok() && !step.Ok()) *into = step;
  into->modeOut = modeOut;
}

// The block steps after the settings: compare and store, prune, verify.
void RestoreBlocks(Session& session, const Backup& backup, const RestoreRequest& request,
                   RestoreReport* report) {
  Outcome failure;
  const auto listed = Listed(session, report, &failure);
  KeepFirst(&report->outcome, failure);
  if (!listed) return;
  const bool check = request.settings.check;
  bool wrote = false;
  for (size_t i = 0; i < backup.blocks.size() && report->outcome.Ok(); ++i) {
    const Outcome step =
        RestoreBlock(session, backup.blocks[i], *listed, check, &report->blocks[i].state);
    KeepFirst(&report->outcome, step);
    wrote = wrote || report->blocks[i].state == BlockState::Stored;
  }
  if (request.prune) {
    for (const BlockName& name : *listed) {
      const bool kept = std::any_of(backup.blocks.begin(), backup.blocks.end(),
                                    [&name](const SavedBlock& b) { return Holds({b.name}, name); });
      if (kept) continue;
      // Blocks to prune are reported even when nothing is deleted: after a failure they stay
      // NotRun, in a dry run they are WouldDelete.
      BlockOutcome pruned{name, check ? BlockState::WouldDelete : BlockState::NotRun};
      if (!check && report->outcome.Ok()) {
        const Outcome deleted = DeleteBlock(session, name);
        pruned.state = deleted.Ok() ? BlockState::Deleted : BlockState::Failed;
        KeepFirst(&report->outcome, deleted);
        wrote = true;
      }
      report->blocks.push_back(std::move(pruned));
    }
  }
  // Runs even after a failed step, so that earlier stores are still checked; KeepFirst then keeps
  // the earlier error. In a dry run `wrote` stays false and no second list is read.
  if (wrote) KeepFirst(&report->outcome, VerifyBlocks(session, report));
}

}  // namespace

const char* BlockStateName(BlockState state) {
  switch (state) {
    case BlockState::Unchanged: return "unchanged";
    case BlockState::Stored: return "stored";
    case BlockState::Deleted: return "deleted";
    case BlockState::WouldStore: return "would-store";
    case BlockState::WouldDelete: return "would-delete";
    case BlockState::Failed: return "failed";
    case BlockState::NotRun: break;
  }
  return "not-run";
}

RestoreReport Restore(Session& session, const Backup& backup, const RestoreRequest& request) {
  RestoreReport report;
  for (const SavedBlock& block : backup.blocks) report.blocks.push_back({block.name});
  ApplyRequest settings = request.settings;
  std::string error;
  auto wanted = ParseProfile(backup.settings, &error);
  // Parsed before Apply is called, so settings that do not parse end the restore with every block
  // still NotRun.
  if (!wanted) {
    report.outcome = Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::Refused, "",
                                     "checking the backup's settings", error);
    return report;
  }
  settings.wanted = std::move(*wanted);
  report.settings = Apply(session, settings);
  report.outcome = report.settings.outcome;
  if (report.outcome.Ok()) {
    if (request.settingsOnly) {
      report.blocksNote = "left alone (--settings-only)";
    } else if (!backup.blocksSaved) {
      report.blocksNote = "the backup holds no blocks: " + backup.blocksNote;
    } else {
      RestoreBlocks(session, backup, request, &report);
    }
  }
  // Taken from the final states, so a block that VerifyBlocks turned to Failed does not count as a
  // change.
  report.changed = report.settings.changed ||
                   std::any_of(report.blocks.begin(), report.blocks.end(), [](const auto& b) {
                     return b.state == BlockState::Stored || b.state == BlockState::Deleted;
                   });
  return report;
}

}  // namespace palvex::tasks
