// The bytes of a command that the library builds for a host that sends them itself. Needs
// no printer: the engine is created without a port.
#ifndef PALVEX_TASKS_COMMAND_BYTES_H
#define PALVEX_TASKS_COMMAND_BYTES_H

#include <cstdint>
#include <vector>

#include "tasks/block_tasks.h"
#include "tasks/outcome.h"

namespace palvex::tasks {

/// GetCommand of `kind` (a PalvexCommandKind) around `data`: the size query first, then
/// the command into a buffer of that size.
Outcome BuildCommand(uint8_t kind, const Bytes& data, Bytes* command);

/// The command that stores `data` as block `name` (the bytes StoreBlock sends).
Outcome BuildBlockCommand(const BlockName& name, const Bytes& data, Bytes* command);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_COMMAND_BYTES_H
