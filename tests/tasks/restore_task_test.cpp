// Backups taken and restored on the simulated printer: blocks compared by digest and
// stored only when missing or different, pruned on request, verified by the list; the
// new unit keeps its identity and its network address.
#include "tasks/restore_task.h"

#include <gtest/gtest.h>

#include <string>

#include "tasks/backup_task.h"
#include "tasks/digest.h"
#include "tasks/task_rig.h"

namespace {

using palvex::sim::CommandKind;
using palvex::tasks::Backup;
using palvex::tasks::BlockState;
using palvex::tasks::Bytes;
using palvex::tasks::RestoreReport;
using palvex::tasks::RestoreRequest;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A backup of a printer holding blocks A/1 and B/1, with Setting/Buzzer "On".
Backup Taken() {
  // This printer is gone when the function returns, so the tests work from the backup alone, as
  // with a unit that has been replaced.
  TaskRig old;
  old.printer.SetBlock(Text("A"), Text("1"), Text("same bytes"));
  old.printer.SetBlock(Text("B"), Text("1"), Text("one byte off"));
  std::string json = old.printer.DeviceDocument();
  // 14 is the length of "Buzzer":"Off" with its quotes. The replacement relies on the simulated
  // printer's document starting with Buzzer "Off": if the text were missing, find would give npos
  // and replace would throw.
  json.replace(json.find("\"Buzzer\":\"Off\""), 14, "\"Buzzer\":\"On\"");
  // EXPECT is used here because GoogleTest's ASSERT macros return without a value, which a
  // function returning a Backup cannot do.
  EXPECT_TRUE(old.printer.SetDeviceDocument(json));
  Backup backup;
  const auto outcome = palvex::tasks::TakeBackup(*old.session, {}, &backup);
  EXPECT_TRUE(outcome.Ok()) << outcome.Line();
  return backup;
}

// Gives one "name=state" per block in the report's order, each followed by a space, so the
// expected texts below end in a space as well. The order of the blocks is thereby tested along
// with their states.
std::string States(const RestoreReport& report) {
  std::string states;
  for (const auto& block : report.blocks) {
    states += block.name.Text() + "=" + palvex::tasks::BlockStateName(block.state) + " ";
  }
  return states;
}

TEST(TakeBackup, HoldsTheSettingsIdentityAndEveryBlockAndReadsBackWhole) {
  const Backup backup = Taken();
  EXPECT_TRUE(backup.blocksSaved);
  EXPECT_EQ("SIM00000001", backup.identity);
  EXPECT_EQ("sim", backup.port);
  ASSERT_EQ(2u, backup.blocks.size());
  EXPECT_EQ(Text("one byte off"), backup.blocks[1].bytes);
  const auto digests = palvex::tasks::BlockDigests(backup);
  EXPECT_EQ(2u, digests.size());
  // Digests are keyed by "Name1/Name2", and each value is a JSON string literal, hence the quotes
  // added around the hex text.
  EXPECT_EQ("\"" + palvex::tasks::Sha256Hex(Text("same bytes")) + "\"", digests.at("A/1"));
  EXPECT_TRUE(palvex::tasks::IsBackup(palvex::tasks::BackupJson(backup)));
  // The bare settings document must not be taken for a backup, although it is the text a backup
  // holds as its settings.
  EXPECT_FALSE(palvex::tasks::IsBackup(backup.settings));
  std::string error;
  const auto back = palvex::tasks::ParseBackup(palvex::tasks::BackupJson(backup), &error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(backup.settings, back->settings);
  EXPECT_EQ(backup.blockList, back->blockList);
  ASSERT_EQ(2u, back->blocks.size());
  EXPECT_EQ(backup.blocks[1].bytes, back->blocks[1].bytes);
}

TEST(ParseBackup, RefusesABlockWhoseBytesDoNotMatchItsDigestOrSize) {
  const std::string text = palvex::tasks::BackupJson(Taken());
  // The first row changes the bytes but not their number, so the size still fits and the digest
  // alone can tell. The second leaves the bytes whole and makes the stated size 11 where there are
  // 10. The third asks for a format number that the parser does not accept.
  const struct {
    const char* from;
    const char* to;
    const char* error;
  } rows[] = {
      {"c2FtZSBieXRlcw==", "c2FtZSBieXRlZA==", "A/1: its bytes do not match its SHA-256 digest"},
      {"\"size\": 10", "\"size\": 11", "A/1: its size does not match its bytes"},
      {"\"palvexBackup\": 1", "\"palvexBackup\": 2", "a backup of format 2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.from);
    // Every row edits a fresh copy, so each text has exactly one thing wrong and the error can be
    // tied to it.
    std::string changed = text;
    const size_t at = changed.find(row.from);
    // The search texts depend on how BackupJson writes its output, such as the space after a
    // colon. If that changes, the test stops here instead of parsing an unchanged backup.
    ASSERT_NE(std::string::npos, at) << text;
    changed.replace(at, std::string(row.from).size(), row.to);
    std::string error;
    EXPECT_FALSE(palvex::tasks::ParseBackup(changed, &error).has_value());
    EXPECT_NE(std::string::npos, error.find(row.error)) << error;
  }
}

TEST(BlockNamesOf, ReadsTheSimulatedPrintersListOnly) {
  // The second block has no Size and is still accepted: the two names are enough.
  EXPECT_EQ(2u, palvex::tasks::BlockNamesOf(
                    R"({"Blocks":[{"Name1":"A","Name2":"1","Size":3},{"Name1":"B","Name2":"2"}]})")
                    ->size());
  // In turn: no object at the top, a key in the wrong case, a block without Name2, and an object
  // where the array belongs. Each gives no result at all, which a caller can tell apart from a
  // printer that holds no blocks.
  for (const char* other :
       {"[]", R"({"blocks":[]})", R"({"Blocks":[{"Name1":"A"}]})", R"({"Blocks":{"A":"1"}})"}) {
    EXPECT_FALSE(palvex::tasks::BlockNamesOf(other).has_value()) << other;
  }
}

TEST(Restore, StoresOnlyTheBlocksThatDifferPrunesAndKeepsTheNewUnitsIdentity) {
  const Backup backup = Taken();
  TaskRig fresh;
  std::string json = fresh.printer.DeviceDocument();
  // Gives the new unit a serial number different from the backup's, so that a copied identity
  // would show up afterwards.
  json.replace(json.find("SIM00000001"), 11, "SIM00000002");
  ASSERT_TRUE(fresh.printer.SetDeviceDocument(json));
  fresh.printer.SetBlock(Text("A"), Text("1"), Text("same bytes"));
  // This text is as long as the backup's "one byte off", 12 bytes, and differs in the last one. A
  // comparison of sizes would take the block for unchanged.
  fresh.printer.SetBlock(Text("B"), Text("1"), Text("one byte of!"));
  fresh.printer.SetBlock(Text("Old"), Text("1"), Text("not in the backup"));
  RestoreRequest request;
  request.prune = true;
  const RestoreReport report = palvex::tasks::Restore(*fresh.session, backup, request);
  ASSERT_TRUE(report.outcome.Ok()) << report.outcome.Line();
  // The backup's blocks are reported first, in their own order, and the pruned ones follow.
  EXPECT_EQ("A/1=unchanged B/1=stored Old/1=deleted ", States(report));
  EXPECT_TRUE(report.changed);
  EXPECT_EQ(1u, fresh.CommandsOf(CommandKind::BlockStore)) << "an identical block was stored";
  EXPECT_EQ(Text("one byte off"), fresh.printer.Block(Text("B"), Text("1")));
  EXPECT_FALSE(fresh.printer.Block(Text("Old"), Text("1")).has_value());
  const std::string after = fresh.printer.DeviceDocument();
  EXPECT_NE(std::string::npos, after.find("\"Buzzer\":\"On\"")) << after;
  EXPECT_NE(std::string::npos, after.find("SIM00000002")) << "the identity was copied";
  EXPECT_FALSE(fresh.printer.InSettingMode());

  // The same restore run again must find nothing to do. Old/1 is no longer reported, since it is
  // gone from the printer, and the count of stores covers both runs, so 1 means that the second
  // run stored nothing.
  const RestoreReport again = palvex::tasks::Restore(*fresh.session, backup, request);
  ASSERT_TRUE(again.outcome.Ok()) << again.outcome.Line();
  EXPECT_EQ("A/1=unchanged B/1=unchanged ", States(again));
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(1u, fresh.CommandsOf(CommandKind::BlockStore));
}

TEST(Restore, ACheckOrSettingsOnlyStoresAndDeletesNothing) {
  const Backup backup = Taken();
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check);
    TaskRig fresh;
    fresh.printer.SetBlock(Text("Old"), Text("1"), Text("x"));
    RestoreRequest request;
    // Pruning is asked for in both runs, so it is the check or the settings-only mode that has to
    // hold the deletion back.
    request.prune = true;
    request.settings.check = check;
    request.settingsOnly = !check;
    const RestoreReport report = palvex::tasks::Restore(*fresh.session, backup, request);
    ASSERT_TRUE(report.outcome.Ok()) << report.outcome.Line();
    // A check still compares and tells what would happen, including the block that pruning would
    // delete. With settings only, the backup's blocks are listed as not-run and Old/1 does not
    // appear at all.
    EXPECT_EQ(check ? "A/1=would-store B/1=would-store Old/1=would-delete "
                    : "A/1=not-run B/1=not-run ",
              States(report));
    EXPECT_EQ(0u, fresh.CommandsOf(CommandKind::BlockStore));
    EXPECT_EQ(0u, fresh.CommandsOf(CommandKind::BlockDelete));
    // The settings-only run does write, once, because the backup has Buzzer "On" and the new
    // printer "Off". The check must not write even that.
    EXPECT_EQ(check ? 0u : 1u, fresh.CommandsOf(CommandKind::DeviceInfoWrite));
  }
}

TEST(Restore, AFailedStoreStopsTheRestAndSaysSo) {
  const Backup backup = Taken();
  TaskRig fresh;
  // The new printer holds neither block, so both would have to be stored. The refusal meets A/1,
  // and B/1 must then be reported as not-run, so that the report shows how far the restore got.
  fresh.printer.AddFault(palvex::sim::ExchangeSelector::Of(CommandKind::BlockStore),
                         palvex::sim::Fault::Refuse());
  const RestoreReport report = palvex::tasks::Restore(*fresh.session, backup, {});
  EXPECT_FALSE(report.outcome.Ok());
  EXPECT_EQ("SetBlockData", report.outcome.call);
  EXPECT_EQ("A/1=failed B/1=not-run ", States(report));
  // Stopping early must not skip the way out of the setting mode.
  EXPECT_FALSE(fresh.printer.InSettingMode());
}

}  // namespace
