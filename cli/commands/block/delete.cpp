// block delete: a block removed from the printer.
#include "cli/commands.h"
#include "cli/support/open_session.h"
#include "tasks/block_tasks.h"

namespace palvex::cli {

void RunBlockDelete(const GlobalOptions& global, const BlockDeleteOptions& options) {
  auto session = OpenSession(global);
  CheckModeLeftOn(*session, CheckOn(*session, tasks::DeleteBlock(*session, options.name)));
}

}  // namespace palvex::cli
