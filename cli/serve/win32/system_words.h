// The system's own words for a Windows error code, for the messages of serve's Windows files.
#ifndef PALVEX_CLI_SERVE_WIN32_SYSTEM_WORDS_H
#define PALVEX_CLI_SERVE_WIN32_SYSTEM_WORDS_H

#include <string>

namespace palvex::serve {

/// The system's message for `code` without its closing ".\r\n"; where the system has none,
/// `fallback` and the code ("error 5").
std::string SystemWords(unsigned long code, const char* fallback = "error");

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_WIN32_SYSTEM_WORDS_H
