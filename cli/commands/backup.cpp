// backup: the device information, the block list and each block's bytes in one file.
#include <cstdio>

#include "cli/commands.h"
#include "cli/support/file_bytes.h"
#include "cli/support/open_session.h"
#include "cli/support/standard_output.h"
#include "palvex/version.h"
#include "tasks/backup_task.h"
#include "tasks/utc_time.h"

namespace palvex::cli {

// Collects the whole backup in memory, turns it into JSON and writes it in one go. An outcome that
// CheckOn rejects ends the command before the write.
void RunBackup(const GlobalOptions& global, const BackupOptions& options) {
  CheckWritable(options.output);  // before the printer is asked
  auto session = OpenSession(global);
  tasks::Backup backup;
  const auto done =
      CheckOn(*session,
              tasks::TakeBackup(*session, {options.identityKey, options.expectIdentity}, &backup));
  // Time and version are stamped here, and must be set before BackupJson turns the struct into
  // text.
  backup.created = tasks::UtcNow();
  backup.version = PALVEX_VERSION_STRING;
  const std::string text = tasks::BackupJson(backup);
  WriteFileBytes(options.output, Bytes(text.begin(), text.end()));
  // With "-" the JSON itself goes to standard output, where a summary line would spoil it.
  if (options.output != "-") {
    WriteOut("backup of " + backup.port + " (" + backup.identityKey + " " +
             (backup.identity.empty() ? "unknown" : backup.identity) +
             "): " + std::to_string(backup.blocks.size()) +
             (backup.blocks.size() == 1 ? " block" : " blocks") + " into " + options.output + "\n");
  }
  if (!backup.blocksSaved) {
    // Flushed first so that the summary comes before the warning when both streams share a
    // terminal.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "warning: the backup holds the settings only; its blocks were not saved: %s\n",
                 backup.blocksNote.c_str());
  }
  // Last, so a failure here comes after the backup is written.
  CheckModeLeftOn(*session, done);
}

}  // namespace palvex::cli
