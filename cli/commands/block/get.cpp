// block get: a block's bytes, into a file or to standard output.
#include "cli/commands.h"
#include "cli/support/file_bytes.h"
#include "cli/support/open_session.h"
#include "tasks/block_tasks.h"

namespace palvex::cli {

// The first read offers the tasks' default buffer of 1 MiB, whose wait is 10 s against a
// silent printer; a larger block is read once more into the size the printer reports.
void RunBlockGet(const GlobalOptions& global, const BlockGetOptions& options) {
  CheckWritable(options.output);  // before the printer is asked
  auto session = OpenSession(global);
  tasks::BlockRead how;
  how.raw = options.raw;
  tasks::Bytes bytes;
  const auto done = CheckOn(*session, tasks::ReadBlock(*session, options.name, &bytes, how));
  WriteFileBytes(options.output, bytes);
  CheckModeLeftOn(*session, done);
}

}  // namespace palvex::cli
