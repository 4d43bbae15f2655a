// The help text's list of port addresses, with examples of this system's device names
// (one file per system: posix/ and win32/).
#ifndef PALVEX_CLI_SUPPORT_PORT_HELP_H
#define PALVEX_CLI_SUPPORT_PORT_HELP_H

namespace palvex::cli {

/// "Ports (--port, ...):" and one entry per address form, ending in a line break.
const char* PortFormsHelp();

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_PORT_HELP_H
