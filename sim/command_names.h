// The names by which users choose a command of the simulated printer (to make it stay
// silent at or refuse every such command): one table for `palvex sim` and `palvex serve`.
#ifndef PALVEX_SIM_COMMAND_NAMES_H
#define PALVEX_SIM_COMMAND_NAMES_H

#include <optional>
#include <string>
#include <vector>

#include "sim/sim_types.h"

namespace palvex::sim {

/// The command that `name` names: mode-in, mode-out, load, write, block-put, block-get,
/// block-delete, block-list, status (the transmit-status request; also devinfo and devinfo-write, older words for load and
/// write); nothing for another word.
std::optional<CommandKind> CommandNamed(const std::string& name);

/// Every name CommandNamed takes, the older words last.
std::vector<std::string> CommandNames();

/// "mode-in, mode-out, load, ..." (without the older words), for help texts.
std::string CommandNamesText();

}  // namespace palvex::sim

#endif  // PALVEX_SIM_COMMAND_NAMES_H
