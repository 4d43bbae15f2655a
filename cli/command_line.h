// The tool's command line: every subcommand and its options are declared in
// cli/command_line.cpp (the one file that knows the argument parser), which dispatches the
// chosen subcommand to its run function through one table.
#ifndef PALVEX_CLI_COMMAND_LINE_H
#define PALVEX_CLI_COMMAND_LINE_H

#include <optional>

#include "cli/options.h"

namespace palvex::cli {

/// What the command line asked for: the options, and the run function of the chosen
/// subcommand to call with them.
struct Invocation {
  Options options;
  void (*run)(const Options& options) = nullptr;
};

/// Parses the command line. Nothing when the parser has answered it itself (help, the
/// version, a usage error on stderr), with the exit code in `*exitCode`.
std::optional<Invocation> ParseCommandLine(int argc, char** argv, int* exitCode);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_COMMAND_LINE_H
