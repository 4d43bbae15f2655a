// Where `palvex sim` listens, and which of its printers misbehave.
#include "cli/sim/sim_listen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/sim/printer_positions.h"

namespace palvex::cli {
namespace {

// Checks the reading of a listen address with an optional port range, the writing of an address as
// text, and the reading of a list of printer positions. Both readers return an empty optional on
// refusal and put the reason into the caller's string, which the refusal tests then search for a
// fragment. kMost goes into ParseSimListen as its limit on the ports of a range.
constexpr size_t kMost = 4096;

TEST(SimListen, TakesAPortOrARange) {
  struct Row {
    const char* text;
    size_t printers;  // --printers
    const char* host;
    uint16_t port;
    size_t served;
  };
  // A single port keeps the printer count given, so port 0 with 3 serves 3. A range sets the count
  // itself: 9100-9102 serves 9102 - 9100 + 1 = 3, and its first port becomes `port`.
  const Row rows[] = {
      {"127.0.0.1:9100", 1, "127.0.0.1", 9100, 1},
      {"127.0.0.1:0", 3, "127.0.0.1", 0, 3},
      {"[::1]:9100", 1, "::1", 9100, 1},
      {"localhost:65535", 1, "localhost", 65535, 1},
      {"127.0.0.1:9100-9102", 1, "127.0.0.1", 9100, 3},
      {"127.0.0.1:5-5", 1, "127.0.0.1", 5, 1},
      {"127.0.0.1:1-4096", 1, "127.0.0.1", 1, kMost},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string error;
    const auto options = ParseSimListen(row.text, row.printers, kMost, &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(row.host, options->host);
    EXPECT_EQ(row.port, options->port);
    EXPECT_EQ(row.served, options->printers);
  }
}

TEST(SimListen, RefusesWhatNamesNoPortOrTooManyPrinters) {
  struct Row {
    const char* text;
    size_t printers;
    const char* words;  // a part of the reason
  };
  // Port 0 is accepted alone above but cannot begin a range, and 1-4097 spans 4097 ports, one over
  // kMost. A count of 2 clashes with a range; the count of 1 in the rows above does not.
  const Row rows[] = {
      {"127.0.0.1", 1, "wants HOST:PORT"},
      {":9100", 1, "wants HOST:PORT"},
      {"127.0.0.1:", 1, "wants HOST:PORT"},
      {"127.0.0.1:http", 1, "no port number"},
      {"127.0.0.1:65536", 1, "no port number"},
      {"127.0.0.1:9100-", 1, "no port number"},
      {"127.0.0.1:0-3", 1, "0 < FIRST <= LAST"},
      {"127.0.0.1:5-4", 1, "0 < FIRST <= LAST"},
      {"127.0.0.1:1-4097", 1, "at most 4096 ports"},
      {"127.0.0.1:9100-9102", 2, "exclude each other"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string error;
    EXPECT_FALSE(ParseSimListen(row.text, row.printers, kMost, &error).has_value());
    EXPECT_NE(std::string::npos, error.find(row.words)) << error;
  }
}

TEST(SimListen, WritesAnIpv6HostInBrackets) {
  EXPECT_EQ("[::1]:9100", ListenText("::1", 9100));
  EXPECT_EQ("127.0.0.1:0", ListenText("127.0.0.1", 0));
}

TEST(PrinterPositions, MarksPositionsAndRanges) {
  std::string error;
  const auto chosen = ParsePrinterPositions("0,5,10-12", 13, &error);
  ASSERT_TRUE(chosen.has_value()) << error;
  std::vector<bool> expected(13, false);
  // A range includes both ends, and 13 printers have positions 0 to 12, so 12 is the last one
  // allowed.
  for (size_t i : {0, 5, 10, 11, 12}) expected[i] = true;
  EXPECT_EQ(expected, *chosen);
}

TEST(PrinterPositions, RefusesBadItemsAndPositionsBeyondTheLast) {
  for (const char* text : {"", "1,", ",1", "1-x", "3-2", "-1", "a", "1..2"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParsePrinterPositions(text, 4, &error).has_value());
    EXPECT_NE(std::string::npos, error.find("is no position")) << error;
  }
  std::string error;
  EXPECT_FALSE(ParsePrinterPositions("0,4", 4, &error).has_value());
  EXPECT_EQ("position 4 beyond the last printer (3)", error);
}

}  // namespace
}  // namespace palvex::cli
