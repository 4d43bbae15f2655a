// GET /metrics: the printers' records in the Prometheus text format (metrics_text.h).
// Read-only; the access policy asks for the access token alone, since a scraper holds no
// session. Answered from the records at once: a scrape never waits for a printer.
#ifndef PALVEX_CLI_SERVE_METRICS_ROUTES_H
#define PALVEX_CLI_SERVE_METRICS_ROUTES_H

#include <memory>
#include <vector>

#include "cli/serve/served_printer.h"

namespace httplib {
class Server;
}  // namespace httplib

namespace palvex::serve {

/// Registers the route; `printers` must outlive the server.
void AddMetricsRoutes(httplib::Server& server,
                      const std::vector<std::unique_ptr<ServedPrinter>>& printers);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_METRICS_ROUTES_H
