// The text that --version prints.
#ifndef PALVEX_CLI_SUPPORT_VERSION_TEXT_H
#define PALVEX_CLI_SUPPORT_VERSION_TEXT_H

#include <string>

namespace palvex::cli {

std::string VersionText();

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_VERSION_TEXT_H
