// sim --listen: the simulated printer served over TCP.
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/failure.h"

namespace palvex::cli {

void AddSimCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* sim = app.add_subcommand("sim", "Serve the simulated printer over TCP");
  sim->callback([&invocation] {
    invocation.run = [] { throw Failure(ExitCode::PortOpen, "error: the network simulator is not available in this build"); };
  });
}

}  // namespace palvex::cli
