/*
 * Asks the system about standard error alone, so redirecting standard output does not change the
 * answers.
 */
#include "cli/console/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace palvex::cli {

void PrepareConsole() {}

bool ErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

size_t ErrorColumns() {
  winsize size{};
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace palvex::cli
