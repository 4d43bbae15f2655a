/*
 * Turns a library result code into a two-line message and, for anything but PALVEX_SUCCESS, a
 * thrown Failure with exit code 1.
 */
#include "cli/support/failure.h"

#include "palvex/palvex.h"

namespace palvex::cli {

std::string ResultMessage(int32_t result, const std::string& doing) {
  return "error " + std::to_string(result) + ": " + palvex_result_text(result) + "\n  while " +
         doing;
}

void Check(int32_t result, const std::string& doing) {
  if (result != PALVEX_SUCCESS) throw Failure(ExitCode::PrinterFailure, ResultMessage(result, doing));
}

}  // namespace palvex::cli
