// What the tool prints on standard output, checked: a full disk or a closed file ends the
// command with exit code 4 and the system's reason, never with the output silently lost.
#ifndef PALVEX_CLI_SUPPORT_STANDARD_OUTPUT_H
#define PALVEX_CLI_SUPPORT_STANDARD_OUTPUT_H

#include <string>

namespace palvex::cli {

/// Writes `text` to standard output and flushes it; throws Failure (ExitCode::File) when
/// it does not all go out.
void WriteOut(const std::string& text);

/// Flushes standard output; throws the same Failure when a write to it failed, also one
/// made with printf. main calls it once the command has run.
void CheckStandardOutput();

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_STANDARD_OUTPUT_H
