// The run functions, one per subcommand or family, as the command table of
// cli/command_line.cpp calls them. Each takes the parsed options, checks what the parser
// cannot (a usage failure before any printer is reached), does the work, prints what the
// command prints, and throws Failure (cli/support/failure.h) when the command fails.
#ifndef PALVEX_CLI_COMMANDS_H
#define PALVEX_CLI_COMMANDS_H

#include <cstddef>

#include "cli/fleet/printer_job.h"
#include "cli/options.h"

namespace palvex::cli {

void RunInfo(const GlobalOptions& global, const InfoOptions& options);  // commands/info.cpp
void RunGet(const GlobalOptions& global, const GetOptions& options);    // commands/get.cpp
void RunSet(const GlobalOptions& global, const SetOptions& options);    // commands/set.cpp

// commands/block/list.cpp, get.cpp, put.cpp, delete.cpp
void RunBlockList(const GlobalOptions& global, const BlockListOptions& options);
void RunBlockGet(const GlobalOptions& global, const BlockGetOptions& options);
void RunBlockPut(const GlobalOptions& global, const BlockPutOptions& options);
void RunBlockDelete(const GlobalOptions& global, const BlockDeleteOptions& options);

void RunMode(const GlobalOptions& global, ModeSwitch to);            // commands/mode.cpp
void RunCommand(BuiltCommand which, const CommandOptions& options);  // commands/command.cpp
void RunPorts();                                                     // commands/ports.cpp

// Settings as data: commands/backup.cpp, diff.cpp, apply.cpp, restore.cpp
void RunBackup(const GlobalOptions& global, const BackupOptions& options);
/// Exits 0 when A and B hold the same settings, 1 when they differ, 2 when it failed.
void RunDiff(const GlobalOptions& global, const DiffOptions& options);
void RunApply(const GlobalOptions& global, const ApplyOptions& options);
void RunRestore(const GlobalOptions& global, const RestoreOptions& options);

/// Serves until SIGINT, SIGTERM or SIGHUP.                             sim/sim_command.cpp
void RunSim(const SimOptions& options);
/// Serves until SIGINT or SIGTERM.                                serve/serve_command.cpp
void RunServe(const GlobalOptions& global, const ServeOptions& options);
/// `kind` on every printer of the inventory.                      fleet/fleet_command.cpp
void RunFleet(const GlobalOptions& global, const FleetOptions& options,
              fleet::Operation::Kind kind);
/// Printers at work at a time without --jobs: 8 per processor, 8 to 256.
size_t DefaultFleetJobs();

// status, watch, discover (cli/status/).
/// The printer's readiness; exits 0 ready, 6 paper near end, 7 paper out, else a failure.
void RunStatus(const GlobalOptions& global, const StatusOptions& options);  // status_command
/// Until SIGINT or SIGTERM (then exit 0).                                   status_command
void RunWatch(const GlobalOptions& global, const WatchOptions& options);
void RunDiscover(const DiscoverOptions& options);  // discover_command.cpp

}  // namespace palvex::cli

#endif  // PALVEX_CLI_COMMANDS_H
