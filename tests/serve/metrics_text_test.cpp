// The metrics text: each family once with its HELP and TYPE, the series of every printer,
// label values escaped. promtool checks the whole text in the serve.prometheus case.
#include "cli/serve/metrics_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace palvex::serve {
namespace {

// Matches a whole line, not a part of one: without the closing newline, a sample ending in "} 1"
// would also be found in one ending in "} 10". The leading newline means that the very first line
// of the text cannot match.
bool Has(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

TEST(MetricsText, ShowsEachPrinterAsItWasLastSeen) {
  PrinterMetrics seen{0, "tcp://10.0.0.5:9100", {}, {}};
  seen.health.reachable = true;
  // 1700000000250 ms is expected below as 1700000000.250, so the fraction of a second must survive
  // the change of unit.
  seen.health.lastContact =
      std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000250));
  seen.health.paper = tasks::Readiness::PaperOut;
  OperationTally tally;
  tally.count = 2;
  tally.seconds = 0.14;
  // Buckets are cumulative: each counts the durations up to its bound. Here one of the two
  // operations took at most 0.05 s and both fit the later bounds, so "+Inf" must equal the count
  // of 2.
  tally.in.fill(2);
  tally.in[0] = 1;
  seen.tallies[{"Load", "PALVEX_SUCCESS"}] = tally;
  const PrinterMetrics never{1, "sim", {}, {}};
  const std::string text = MetricsText({seen, never});

  const std::string p0 = "printer=\"0\",uri=\"tcp://10.0.0.5:9100\"";
  const std::string p1 = "printer=\"1\",uri=\"sim\"";
  EXPECT_TRUE(Has(text, "palvex_printer_reachable{" + p0 + "} 1"));
  EXPECT_TRUE(Has(text, "palvex_printer_reachable{" + p1 + "} 0")) << "never reached: 0";
  EXPECT_TRUE(Has(text, "palvex_printer_paper_state{" + p0 + ",state=\"paper-out\"} 1"));
  EXPECT_TRUE(Has(text, "palvex_printer_paper_state{" + p0 + ",state=\"ready\"} 0"));
  EXPECT_TRUE(Has(text, "palvex_printer_paper_state{" + p1 + ",state=\"unknown\"} 1"));
  EXPECT_TRUE(
      Has(text, "palvex_printer_last_contact_timestamp_seconds{" + p0 + "} 1700000000.250"));
  EXPECT_TRUE(Has(text, "palvex_printer_last_contact_timestamp_seconds{" + p1 + "} 0"));
  const std::string load = p0 + ",operation=\"Load\",result=\"PALVEX_SUCCESS\"";
  EXPECT_TRUE(Has(text, "palvex_operation_duration_seconds_bucket{" + load + ",le=\"0.05\"} 1"));
  EXPECT_TRUE(Has(text, "palvex_operation_duration_seconds_bucket{" + load + ",le=\"+Inf\"} 2"));
  EXPECT_TRUE(Has(text, "palvex_operation_duration_seconds_sum{" + load + "} 0.140"));
  EXPECT_TRUE(Has(text, "palvex_operation_duration_seconds_count{" + load + "} 2"));
  for (const char* family : {"palvex_printer_reachable", "palvex_operation_duration_seconds"}) {
    const std::string type = std::string("# TYPE ") + family + " ";
    // The first and the last place found being the same means there is no second declaration, even
    // with two printers in the text.
    EXPECT_EQ(text.find(type), text.rfind(type)) << family << " is declared once";
  }
}

TEST(MetricsText, EscapesLabelValues) {
  // The backslash is doubled, the quote gets a backslash, and the line break becomes the two
  // characters \n. The expected side is a raw string, so it shows the characters exactly as they
  // stand in the output.
  EXPECT_EQ(R"(serial:/dev/a\\b\"c\nd)", LabelValue("serial:/dev/a\\b\"c\nd"));
  const std::string text = MetricsText({PrinterMetrics{0, "a\"b", {}, {}}});
  EXPECT_NE(std::string::npos, text.find(R"(uri="a\"b")"));
}

}  // namespace
}  // namespace palvex::serve
