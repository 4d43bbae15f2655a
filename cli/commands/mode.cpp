// mode in|out: the printer's setting mode, switched alone.
#include "cli/commands.h"
#include "cli/support/open_session.h"
#include "tasks/setting_mode.h"

namespace palvex::cli {

void RunMode(const GlobalOptions& global, ModeSwitch to) {
  auto session = OpenSession(global);
  CheckOn(*session, tasks::SwitchMode(*session, to == ModeSwitch::In));
}

}  // namespace palvex::cli
