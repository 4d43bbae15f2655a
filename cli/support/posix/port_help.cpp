/*
 * Holds the port address help as one string literal, so the pointer returned stays valid for the
 * whole run and is not freed.
 */
#include "cli/support/port_help.h"

namespace palvex::cli {

const char* PortFormsHelp() {
  // Raw text: spaces and line breaks print as typed, so the columns are aligned by hand.
  return R"(Ports (--port, before the subcommand):
  sim                        the built-in simulated printer (default)
  tcp://HOST[:PORT][?connect=MS&retry=N]
                             a network printer (port 9100 by default); retry=N (0 to 10):
                             connect again after a refusal, a busy printer or a time-out,
                             250 ms later, doubled up to 2 s (serve and fleet: 3 by default)
  serial:DEVICE[?baud=N&parity=none|even|odd&stop=1|2&flow=none|rtscts|xonxoff]
  file:PATH                  a printer device file such as /dev/usb/lp0
  A serial line or device file is opened for one process alone: a second is told it is in use.
)";
}

}  // namespace palvex::cli
