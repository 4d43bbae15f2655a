/*
 * Turns per-printer snapshots into one text for a scraper. MetricsText writes one metric family
 * after another, each as a Family header followed by the series of all printers, because the
 * format wants the lines of a family together; that is why it loops over the printers once per
 * family. PrinterLabels starts the label set of each series, and the URI, operation and result go
 * through LabelValue so that they cannot break a line.
 */
#include "cli/serve/metrics_text.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>

namespace palvex::serve {
namespace {

using tasks::Readiness;

// One series is written for each state listed here; a paper state missing from the list would show
// as 0 in all of them.
constexpr Readiness kPaperStates[] = {Readiness::Ready, Readiness::PaperNearEnd,
                                      Readiness::PaperOut, Readiness::Unknown};

// Seconds since the Unix epoch to the millisecond; 0 when there is no such time.
std::string Timestamp(const std::optional<std::chrono::system_clock::time_point>& at) {
  if (!at) return "0";
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch());
  // A time before 1970 becomes 0, as the count is unsigned from here on.
  const uint64_t count = ms.count() > 0 ? static_cast<uint64_t>(ms.count()) : 0;
  char text[32];
  // Whole seconds, then the rest padded to three digits: 1500042 ms gives 1500.042; without the
  // padding it would read 1500.42.
  std::snprintf(text, sizeof text, "%" PRIu64 ".%03u", count / 1000,
                static_cast<unsigned>(count % 1000));
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string Bound(double value) {
  char text[32];
  // %g drops trailing zeros, so a bound of 0.5 reads "0.5" and one of 10 reads "10".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The help text goes in unescaped, so it must hold no line feed.
void Family(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

std::string PrinterLabels(const PrinterMetrics& printer) {
  return "printer=\"" + std::to_string(printer.printer) + "\",uri=\"" + LabelValue(printer.uri) +
         "\"";
}

void Durations(std::string& out, const PrinterMetrics& printer) {
  const std::string name = "palvex_operation_duration_seconds";
  for (const auto& [key, tally] : printer.tallies) {
    const std::string labels = PrinterLabels(printer) + ",operation=\"" + LabelValue(key.first) +
                               "\",result=\"" + LabelValue(key.second) + "\"";
    for (size_t i = 0; i < kDurationBounds.size(); ++i) {
      // Buckets in this format are cumulative and nothing is summed here, so in[i] must already
      // count each operation that took no longer than bound i.
      out += name + "_bucket{" + labels + ",le=\"" + Bound(kDurationBounds[i]) + "\"} " +
             std::to_string(tally.in[i]) + "\n";
    }
    // The format wants the +Inf bucket to equal _count, hence the same number in both lines.
    out += name + "_bucket{" + labels + ",le=\"+Inf\"} " + std::to_string(tally.count) + "\n";
    out += name + "_sum{" + labels + "} " + Number(tally.seconds) + "\n";
    out += name + "_count{" + labels + "} " + std::to_string(tally.count) + "\n";
  }
}

}  // namespace

// Escapes in a single pass, so a backslash added for a quote is not escaped again: a"b becomes
// a\"b.
std::string LabelValue(const std::string& text) {
  std::string value;
  for (const char c : text) {
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '"') {
      value += "\\\"";
    } else if (c == '\n') {
      value += "\\n";
    } else {
      value += c;
    }
  }
  return value;
}

std::string MetricsText(const std::vector<PrinterMetrics>& printers) {
  std::string out;
  Family(out, "palvex_printer_reachable", "gauge",
         "1 when the printer answered its last operation or status look, 0 when it did not "
         "or before the first.");
  for (const PrinterMetrics& printer : printers) {
    const bool reached = printer.health.reachable.value_or(false);
    out +=
        "palvex_printer_reachable{" + PrinterLabels(printer) + "} " + (reached ? "1" : "0") + "\n";
  }
  Family(out, "palvex_printer_paper_state", "gauge",
         "The paper state from the last status look (GS r 1): 1 for the state the printer is "
         "in, 0 for the others.");
  for (const PrinterMetrics& printer : printers) {
    for (const Readiness state : kPaperStates) {
      out += "palvex_printer_paper_state{" + PrinterLabels(printer) + ",state=\"" +
             tasks::ReadinessName(state) + "\"} " + (state == printer.health.paper ? "1" : "0") +
             "\n";
    }
  }
  Family(out, "palvex_printer_last_contact_timestamp_seconds", "gauge",
         "When the printer last answered, in Unix time; 0 when it has not since the server "
         "started.");
  for (const PrinterMetrics& printer : printers) {
    out += "palvex_printer_last_contact_timestamp_seconds{" + PrinterLabels(printer) + "} " +
           Timestamp(printer.health.lastContact) + "\n";
  }
  Family(out, "palvex_printer_paper_state_timestamp_seconds", "gauge",
         "When the paper state was last set, in Unix time; 0 when never.");
  for (const PrinterMetrics& printer : printers) {
    out += "palvex_printer_paper_state_timestamp_seconds{" + PrinterLabels(printer) + "} " +
           Timestamp(printer.health.paperAt) + "\n";
  }
  Family(out, "palvex_operation_duration_seconds", "histogram",
         "How long the printer's operations took on its worker, by operation and result.");
  for (const PrinterMetrics& printer : printers) Durations(out, printer);
  return out;
}

}  // namespace palvex::serve
