// set: changes written to the printer, which must accept them.
#include <string>

#include "cli/commands.h"
#include "cli/support/standard_output.h"
#include "cli/support/failure.h"
#include "cli/support/open_session.h"
#include "tasks/changes.h"
#include "tasks/device_tasks.h"

namespace palvex::cli {

// Parses the whole list of assignments before a session is opened, so a list that does not parse
// ends the command with nothing written. The acceptance line goes out before CheckModeLeftOn, so
// it appears whatever that last step finds.
void RunSet(const GlobalOptions& global, const SetOptions& options) {
  std::string error;
  const auto changes = tasks::ParseChanges(options.assignments, &error);
  if (!changes) throw UsageFailure("KEY=VALUE: " + error);
  auto session = OpenSession(global);
  const auto done = CheckOn(*session, tasks::WriteChanges(*session, *changes));
  WriteOut("printer accepted " + std::to_string(changes->size()) + " change" +
           (changes->size() == 1 ? "" : "s") + "\n");
  CheckModeLeftOn(*session, done);
}

}  // namespace palvex::cli
