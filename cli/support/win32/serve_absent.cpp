// serve in a build without the web page: the HTTP server it runs on (cpp-httplib) is a
// library of the build machine's system only, so this build says so instead of serving.
#include "cli/commands.h"
#include "cli/support/failure.h"

namespace palvex::cli {

void RunServe(const GlobalOptions& /*global*/, const ServeOptions& /*options*/) {
  throw UsageFailure("serve is not in this build of palvex");
}

}  // namespace palvex::cli
