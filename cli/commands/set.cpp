// set: changes written to the printer, which must accept them.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/support/failure.h"
#include "cli/support/open_session.h"
#include "tasks/changes.h"
#include "tasks/device_tasks.h"

namespace palvex::cli {

void RunSet(const GlobalOptions& global, const SetOptions& options) {
  std::string error;
  const auto changes = tasks::ParseChanges(options.assignments, &error);
  if (!changes) throw UsageFailure("KEY=VALUE: " + error);
  auto session = OpenSession(global);
  const auto done = CheckOn(*session, tasks::WriteChanges(*session, *changes));
  std::printf("printer accepted %zu change%s\n", changes->size(), changes->size() == 1 ? "" : "s");
  CheckModeLeftOn(*session, done);
}

}  // namespace palvex::cli
