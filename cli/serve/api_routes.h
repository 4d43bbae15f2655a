// The printer routes of the JSON API: device information, blocks, setting mode, status.
#ifndef PALVEX_CLI_SERVE_API_ROUTES_H
#define PALVEX_CLI_SERVE_API_ROUTES_H

#include <memory>
#include <vector>

#include "cli/serve/served_printer.h"
#include "tasks/block_tasks.h"

namespace httplib {
class Server;
}

namespace palvex::serve {

struct ApiContext {
  std::vector<std::unique_ptr<ServedPrinter>>& printers;
  tasks::BlockRead blockRead;  ///< how a block download is read
};

/// Registers the routes; `context` must outlive the server.
void AddApiRoutes(httplib::Server& server, ApiContext& context);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_API_ROUTES_H
