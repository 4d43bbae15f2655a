// palvex: the command-line tool. Reads and changes a receipt printer's device information
// through the library's exports, on the built-in simulated printer or a real port.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "cli/support/failure.h"
#include "cli/support/version_text.h"

namespace {

constexpr const char* kFooter = R"(Ports (--port, before the subcommand):
  sim                        the built-in simulated printer (default)
  tcp://HOST[:PORT]          a network printer (port 9100 by default)
  serial:DEVICE[?baud=N&parity=none|even|odd&stop=1|2&flow=none|rtscts|xonxoff]
  file:PATH                  a printer device file such as /dev/usb/lp0

Exit codes:
  0  success
  1  the printer or the library reported a failure ("error <code>: <words>" on stderr)
  2  usage error
  3  the port could not be opened
  4  a local file could not be read or written)";

}  // namespace

int main(int argc, char** argv) {
  using palvex::cli::ExitCode;
  palvex::cli::Invocation invocation;

  CLI::App app{"Read and change the device information of a receipt printer.", "palvex"};
  app.set_version_flag("--version", palvex::cli::VersionText());
  app.require_subcommand(1);
  app.footer(kFooter);
  app.add_option("--port", invocation.global.port, "the printer's port (see below)")
      ->capture_default_str();
  app.add_option("--trace", invocation.global.trace,
                 "write every port call and the bytes both ways to FILE");
  app.add_flag("--no-mode-switch", invocation.global.noModeSwitch,
               "run set and the block commands without entering and leaving the setting mode");

  palvex::cli::AddInfoCommands(app, invocation);
  palvex::cli::AddBlockCommands(app, invocation);
  palvex::cli::AddModeCommands(app, invocation);
  palvex::cli::AddBuildCommands(app, invocation);
  palvex::cli::AddPortsCommand(app, invocation);
  palvex::cli::AddSimCommand(app, invocation);
  palvex::cli::AddServeCommand(app, invocation);
  palvex::cli::AddFleetCommand(app, invocation);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);  // prints help, the version or the complaint
    return code == 0 ? 0 : static_cast<int>(ExitCode::Usage);
  }

  try {
    if (invocation.run) invocation.run();
    return static_cast<int>(ExitCode::Ok);
  } catch (const palvex::cli::Failure& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", failure.what());
    return static_cast<int>(failure.Code());
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "error: %s\n", error.what());
    return static_cast<int>(ExitCode::PrinterFailure);
  }
}
