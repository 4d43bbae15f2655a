// ports: the serial ports and printer device files present.
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/failure.h"

namespace palvex::cli {

void AddPortsCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* ports = app.add_subcommand(
      "ports", "List the serial ports and printer device files present, with their USB identifiers");
  ports->callback([&invocation] {
    invocation.run = [] { throw Failure(ExitCode::PortOpen, "error: listing ports is not available in this build"); };
  });
}

}  // namespace palvex::cli
