#include "cli/console/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>

namespace palvex::cli {
namespace {

HANDLE ErrorHandle() { return GetStdHandle(STD_ERROR_HANDLE); }

}  // namespace

void PrepareConsole() {
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  DWORD mode = 0;
  if (GetConsoleMode(ErrorHandle(), &mode) != 0) {
    // Windows 10 and later; an older console ignores it and shows the sequences as text.
    SetConsoleMode(ErrorHandle(), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

// A console answers GetConsoleMode; a file, a pipe or the null device does not.
bool ErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(ErrorHandle(), &mode) != 0;
}

size_t ErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(ErrorHandle(), &info) == 0) return 0;
  return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

}  // namespace palvex::cli
