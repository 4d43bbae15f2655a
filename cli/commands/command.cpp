// command mode-in|mode-out|devinfo|block: the bytes the library builds for a host that
// sends them itself. Needs no printer.
#include <cstdint>

#include "cli/commands.h"
#include "cli/support/standard_output.h"
#include "cli/support/block_file.h"
#include "cli/support/file_bytes.h"
#include "cli/support/outcome_failure.h"
#include "palvex/palvex.h"
#include "tasks/command_bytes.h"

namespace palvex::cli {
namespace {

// Builds the chosen command's bytes completely before printing any, so a failed build leaves
// standard output empty. The mode commands carry no data, device information takes a file's bytes,
// and a block takes a name as well.
tasks::Bytes Built(BuiltCommand which, const CommandOptions& options) {
  tasks::Bytes command;
  switch (which) {
    case BuiltCommand::ModeIn:
      Check(tasks::BuildCommand(PALVEX_COMMAND_MODE_IN, {}, &command));
      break;
    case BuiltCommand::ModeOut:
      Check(tasks::BuildCommand(PALVEX_COMMAND_MODE_OUT, {}, &command));
      break;
    case BuiltCommand::DeviceInfo:
      // The data's length is a 32-bit argument.
      Check(tasks::BuildCommand(PALVEX_COMMAND_DEVICE_INFO,
                                ReadFileBytes(options.file, {UINT32_MAX, "a command's data"}),
                                &command));
      break;
    case BuiltCommand::Block:
      Check(tasks::BuildBlockCommand(options.name, ReadBlockFile(options.file, options.name),
                                     &command));
      break;
  }
  // A value without a case above would arrive here with empty bytes and no error, so a new
  // BuiltCommand needs its own case.
  return command;
}

}  // namespace

void RunCommand(BuiltCommand which, const CommandOptions& options) {
  const tasks::Bytes command = Built(which, options);
  if (options.raw) {
    // Raw bytes get no newline, which would become part of the command for whoever reads the pipe.
    WriteFileBytes("-", command);
  } else {
    WriteOut(HexText(command) + "\n");
  }
}

}  // namespace palvex::cli
