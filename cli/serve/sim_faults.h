// Misbehaviour of the built-in simulated printer, asked for on the command line so that
// the web page can be tried (and tested) against a printer that stays silent or refuses.
#ifndef PALVEX_CLI_SERVE_SIM_FAULTS_H
#define PALVEX_CLI_SERVE_SIM_FAULTS_H

#include <optional>
#include <string>
#include <vector>

#include "sim/sim_types.h"

namespace palvex::sim {
class SimPrinter;
}  // namespace palvex::sim

namespace palvex::serve {

struct SimFault {
  palvex::sim::Fault::Kind kind;
  palvex::sim::CommandKind command;
};

/// Parses "silent:COMMAND" or "refuse:COMMAND"; COMMAND a name of sim/command_names.h
/// (mode-in, mode-out, load, write, block-put, block-get, block-delete, block-list). The
/// fault applies to every such command. Nothing on a bad text, with the reason in `error`.
std::optional<SimFault> ParseSimFault(const std::string& text, std::string* error);

/// Makes `printer` misbehave as `faults` say.
void AddSimFaults(const std::vector<SimFault>& faults, palvex::sim::SimPrinter* printer);

/// The words accepted after "silent:" and "refuse:", for the help text.
std::string SimFaultCommands();

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_SIM_FAULTS_H
