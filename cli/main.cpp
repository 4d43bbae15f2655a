// palvex: the command-line tool. Reads and changes a receipt printer's device information
// through the printer tasks, on the built-in simulated printer or a real port.
#include <cstdio>
#include <exception>

#include "cli/command_line.h"
#include "cli/console/console.h"
#include "cli/support/failure.h"
#include "cli/support/standard_output.h"

int main(int argc, char** argv) {
  using palvex::cli::ExitCode;
  palvex::cli::PrepareConsole();
  int exitCode = 0;
  const auto invocation = palvex::cli::ParseCommandLine(argc, argv, &exitCode);
  if (!invocation) return exitCode;
  try {
    invocation->run(invocation->options);
    palvex::cli::CheckStandardOutput();
    return static_cast<int>(ExitCode::Ok);
  } catch (const palvex::cli::Failure& failure) {
    std::fflush(stdout);
    if (*failure.what() != '\0') std::fprintf(stderr, "%s\n", failure.what());
    return static_cast<int>(failure.Code());
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "error: %s\n", error.what());
    return static_cast<int>(ExitCode::PrinterFailure);
  }
}
