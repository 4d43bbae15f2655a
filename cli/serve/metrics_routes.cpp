/*
 * Serves GET /metrics by building a fresh PrinterMetrics for each printer on each request and
 * rendering the list with MetricsText. A printer's position in the vector becomes its "printer"
 * label, so reordering the vector would rename its series.
 */
#include "cli/serve/metrics_routes.h"

#include <httplib.h>

#include "cli/serve/metrics_text.h"

namespace palvex::serve {

void AddMetricsRoutes(httplib::Server& server,
                      const std::vector<std::unique_ptr<ServedPrinter>>& printers) {
  server.Get("/metrics", [&printers](const httplib::Request&, httplib::Response& response) {
    std::vector<PrinterMetrics> metrics;
    for (size_t i = 0; i < printers.size(); ++i) {
      const ServedPrinter& printer = *printers[i];
      metrics.push_back(PrinterMetrics{i, printer.Uri(), printer.Record().HealthNow(),
                                       printer.Record().TalliesNow()});
    }
    response.set_content(MetricsText(metrics), kMetricsContentType);
  });
}

}  // namespace palvex::serve
