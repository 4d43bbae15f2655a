// The settings routes of the JSON API: a printer's backup as a file, and a profile or a
// backup compared with the printer (what would change, key by key) and then applied.
#ifndef PALVEX_CLI_SERVE_SETTINGS_ROUTES_H
#define PALVEX_CLI_SERVE_SETTINGS_ROUTES_H

#include "cli/serve/api_routes.h"

namespace palvex::serve {

/// Registers GET /api/backup, POST /api/settings/check and POST /api/settings/apply
/// (docs/http-api.md); `context` must outlive the server.
void AddSettingsRoutes(httplib::Server& server, ApiContext& context);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_SETTINGS_ROUTES_H
