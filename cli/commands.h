// The subcommands: each Add... function declares its subcommands on the application and,
// when one is chosen, leaves what it does in the invocation's `run`.
#ifndef PALVEX_CLI_COMMANDS_H
#define PALVEX_CLI_COMMANDS_H

#include <functional>

#include "cli/printer_session.h"

namespace CLI {
class App;
}

namespace palvex::cli {

/// What the command line asked for. `run` throws Failure when the command fails.
struct Invocation {
  GlobalOptions global;
  std::function<void()> run;
};

void AddInfoCommands(CLI::App& app, Invocation& invocation);   // info, get, set
void AddBlockCommands(CLI::App& app, Invocation& invocation);  // block list|get|put|delete
void AddModeCommands(CLI::App& app, Invocation& invocation);   // mode in|out
void AddBuildCommands(CLI::App& app, Invocation& invocation);  // command ...
void AddPortsCommand(CLI::App& app, Invocation& invocation);   // ports
void AddSimCommand(CLI::App& app, Invocation& invocation);     // sim --listen
void AddServeCommand(CLI::App& app, Invocation& invocation);   // serve (web page)
void AddFleetCommand(CLI::App& app, Invocation& invocation);   // fleet (many printers)

}  // namespace palvex::cli

#endif  // PALVEX_CLI_COMMANDS_H
