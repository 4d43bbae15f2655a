// info: the device information as a whole, printed as JSON.
#include <string>

#include "cli/commands.h"
#include "cli/support/standard_output.h"
#include "cli/support/open_session.h"
#include "tasks/device_tasks.h"
#include "tasks/json_text.h"

namespace palvex::cli {

void RunInfo(const GlobalOptions& global, const InfoOptions& options) {
  auto session = OpenSession(global);
  std::string json;
  const auto done = CheckOn(*session, tasks::ReadDeviceInfo(*session, &json, options.extended));
  WriteOut(tasks::FormatJson(json, !options.compact) + "\n");
  CheckModeLeftOn(*session, done);
}

}  // namespace palvex::cli
