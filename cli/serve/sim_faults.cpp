/*
 * Turns command-line words such as "silent:load" into a fault kind and a command, and sets those
 * faults on a simulated printer.
 */
#include "cli/serve/sim_faults.h"

#include "sim/command_names.h"
#include "sim/sim_printer.h"

namespace palvex::serve {

std::optional<SimFault> ParseSimFault(const std::string& text, std::string* error) {
  const size_t colon = text.find(':');
  // Without a colon, `colon` is npos: the whole text becomes the kind and the command stays empty,
  // so a bare "silent" passes the kind check and is left to the name lookup below.
  const std::string kind = text.substr(0, colon);
  const std::string command = colon == std::string::npos ? "" : text.substr(colon + 1);
  SimFault fault{};
  if (kind == "silent") {
    fault.kind = palvex::sim::Fault::Kind::Silent;
  } else if (kind == "refuse") {
    fault.kind = palvex::sim::Fault::Kind::Refuse;
  } else {
    if (error) *error = "\"" + text + "\": expected silent:COMMAND or refuse:COMMAND";
    return std::nullopt;
  }
  const auto named = palvex::sim::CommandNamed(command);
  if (!named) {
    if (error) *error = "\"" + text + "\": COMMAND is one of " + SimFaultCommands();
    return std::nullopt;
  }
  fault.command = *named;
  return fault;
}

void AddSimFaults(const std::vector<SimFault>& faults, palvex::sim::SimPrinter* printer) {
  for (const SimFault& fault : faults) {
    printer->AddFault(palvex::sim::ExchangeSelector::EveryOf(fault.command),
                      palvex::sim::Fault::Of(fault.kind));
  }
}

std::string SimFaultCommands() { return palvex::sim::CommandNamesText(); }

}  // namespace palvex::serve
