// The terminal (a console on Windows) that the tool's progress lines are drawn on, through
// standard error; the system's calls are in a file per system.
#ifndef PALVEX_CLI_CONSOLE_CONSOLE_H
#define PALVEX_CLI_CONSOLE_CONSOLE_H

#include <cstddef>

namespace palvex::cli {

/// Prepares the standard streams before anything is read or written; nothing on POSIX. On
/// Windows they carry bytes as they are (no CR added before LF, no stop at Ctrl-Z), as
/// block files through "-" need and as the tool's output is on POSIX, and the console
/// takes the terminal's control sequences (carriage return and erase to the end of the
/// line, which the progress lines use).
void PrepareConsole();

/// Whether standard error is a terminal (a console), where progress is shown.
bool ErrorIsTerminal();

/// The width of standard error's terminal in columns, 0 when it is none or unknown.
size_t ErrorColumns();

}  // namespace palvex::cli

#endif  // PALVEX_CLI_CONSOLE_CONSOLE_H
