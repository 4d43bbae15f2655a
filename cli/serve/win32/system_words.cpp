/*
 * Turns a Windows error code into words that fit inside a longer message.
 */
#include "cli/serve/win32/system_words.h"

#include <windows.h>

namespace palvex::serve {

std::string SystemWords(unsigned long code, const char* fallback) {
  char text[256] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  // Strips from the end: \"Access is denied.\\r\\n\" loses three characters; nothing left means
  // the fallback.
  while (length > 0 &&
         (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) {
    --length;
  }
  return length > 0 ? std::string(text, length) : fallback + (" " + std::to_string(code));
}

}  // namespace palvex::serve
