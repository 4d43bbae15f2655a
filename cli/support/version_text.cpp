/*
 * Joins the tool's name and PALVEX_VERSION_STRING with a space.
 */
#include "cli/support/version_text.h"

#include "palvex/version.h"

namespace palvex::cli {

std::string VersionText() { return std::string("palvex ") + PALVEX_VERSION_STRING; }

}  // namespace palvex::cli
