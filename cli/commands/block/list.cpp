// block list: the printer's list of blocks, printed as JSON.
#include <string>

#include "cli/commands.h"
#include "cli/support/standard_output.h"
#include "cli/support/open_session.h"
#include "tasks/block_tasks.h"
#include "tasks/json_text.h"

namespace palvex::cli {

void RunBlockList(const GlobalOptions& global, const BlockListOptions& options) {
  auto session = OpenSession(global);
  std::string json;
  const auto done = CheckOn(*session, tasks::ListBlocks(*session, &json));
  WriteOut(tasks::FormatJson(json, !options.compact) + "\n");
  CheckModeLeftOn(*session, done);
}

}  // namespace palvex::cli
