/*
 * Joins the tool's name to PALVEX_VERSION_STRING where that macro is defined, otherwise to
 * PALVEX_CLI_VERSION.
 */
#include "cli/version_text.h"

#if __has_include("palvex/version.h")
#include "palvex/version.h"
#endif

namespace palvex::cli {

std::string VersionText() {
#ifdef PALVEX_VERSION_STRING
  return std::string("palvex ") + PALVEX_VERSION_STRING;
#else
  return std::string("palvex ") + PALVEX_CLI_VERSION;
#endif
}

}  // namespace palvex::cli
