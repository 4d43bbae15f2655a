// The metrics of palvex serve in the Prometheus text format (version 0.0.4), for GET
// /metrics: per printer (labels "printer", its index, and "uri", its port address) whether
// it was reached, its paper state, when it was last reached, and a histogram of its
// operations' durations by operation and result (its _count the number of operations).
#ifndef PALVEX_CLI_SERVE_METRICS_TEXT_H
#define PALVEX_CLI_SERVE_METRICS_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

#include "cli/serve/printer_record.h"

namespace palvex::serve {

/// The Content-Type of the metrics.
inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

struct PrinterMetrics {
  size_t printer = 0;
  std::string uri;
  PrinterRecord::Health health;
  PrinterRecord::Tallies tallies;
};

/// `text` as a label value: backslash, double quote and line feed escaped.
std::string LabelValue(const std::string& text);

/// Every metric family with its HELP and TYPE lines, the series of each printer in turn.
std::string MetricsText(const std::vector<PrinterMetrics>& printers);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_METRICS_TEXT_H
