// get: single values of the device information, each on its own line.
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/support/standard_output.h"
#include "cli/support/failure.h"
#include "cli/support/open_session.h"
#include "tasks/device_tasks.h"

namespace palvex::cli {

void RunGet(const GlobalOptions& global, const GetOptions& options) {
  for (const std::string& key : options.keys) {
    if (key.empty()) throw UsageFailure("KEY: a key path may not be empty");
  }
  auto session = OpenSession(global);
  // Every value first: nothing is printed when one of them fails.
  std::vector<tasks::Value> values;
  const auto done = CheckOn(*session, tasks::GetValues(*session, options.keys, &values));
  std::string text;
  for (const tasks::Value& value : values) text += value.text + "\n";
  WriteOut(text);
  CheckModeLeftOn(*session, done);
}

}  // namespace palvex::cli
