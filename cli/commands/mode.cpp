// mode in|out: the printer's setting mode, switched alone.
#include "cli/commands.h"
#include "cli/support/open_session.h"
#include "tasks/setting_mode.h"

namespace palvex::cli {

void RunMode(const GlobalOptions& global, ModeSwitch to) {
  // The mode is switched also under --no-mode-switch: switching it is the command.
  const bool in = to == ModeSwitch::In;
  auto session = OpenSession(global, in ? ModeAtEnd::Entered : ModeAtEnd::Left);
  const tasks::Outcome outcome = CheckOn(*session, tasks::SwitchMode(*session, in));
  // A stop that came while the switch ran: said, with where the printer now is.
  CheckModeLeftOn(*session, outcome);
}

}  // namespace palvex::cli
