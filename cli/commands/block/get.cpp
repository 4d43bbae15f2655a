// block get: a block's bytes, into a file or to standard output.
#include "cli/commands.h"
#include "cli/support/file_bytes.h"
#include "cli/support/open_session.h"
#include "tasks/block_tasks.h"

namespace palvex::cli {
namespace {

// The first buffer offered, which also sets the wait (10 s per MiB: 160 s for a printer
// silent on the read) and the answer's byte bound (4 buffers and 1 MiB), so it cannot be
// made small: a smaller one could not learn the size of a larger block. A larger block is
// read once more into the size the printer reports.
constexpr uint32_t kFirstBuffer = 16u << 20;

}  // namespace

void RunBlockGet(const GlobalOptions& global, const BlockGetOptions& options) {
  CheckWritable(options.output);  // before the printer is asked
  auto session = OpenSession(global);
  tasks::Bytes bytes;
  const auto done = CheckOn(*session, tasks::ReadBlock(*session, options.name, &bytes,
                                                       {options.raw, kFirstBuffer}));
  WriteFileBytes(options.output, bytes);
  CheckModeLeftOn(*session, done);
}

}  // namespace palvex::cli
