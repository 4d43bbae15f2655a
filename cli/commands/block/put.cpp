// block put: the bytes of a file stored as a block.
#include "cli/commands.h"
#include "cli/support/block_file.h"
#include "cli/support/open_session.h"
#include "tasks/block_tasks.h"

namespace palvex::cli {

void RunBlockPut(const GlobalOptions& global, const BlockPutOptions& options) {
  const Bytes data = ReadBlockFile(options.file, options.name);
  auto session = OpenSession(global);
  CheckModeLeftOn(*session, CheckOn(*session, tasks::StoreBlock(*session, options.name, data,
                                                                options.timeoutMs)));
}

}  // namespace palvex::cli
