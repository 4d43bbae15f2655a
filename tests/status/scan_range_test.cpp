// What --scan and --tcp-port name: only those addresses, each once, and a scan too large
// refused before it is expanded.
#include "cli/status/scan_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace palvex::status {
namespace {

using Uris = std::vector<std::string>;

TEST(ScanRange, EachFormNamesItsAddresses) {
  const struct {
    std::vector<std::string> ranges;
    Uris uris;
  } rows[] = {
      {{"192.0.2.7"}, {"tcp://192.0.2.7:9100"}},
      {{"192.0.2.254-255"}, {"tcp://192.0.2.254:9100", "tcp://192.0.2.255:9100"}},
      {{"192.0.2.255-192.0.3.0"}, {"tcp://192.0.2.255:9100", "tcp://192.0.3.0:9100"}},
      // A block of four: its two hosts; of two and one: every address.
      {{"192.0.2.9/30"}, {"tcp://192.0.2.9:9100", "tcp://192.0.2.10:9100"}},
      {{"192.0.2.9/31"}, {"tcp://192.0.2.8:9100", "tcp://192.0.2.9:9100"}},
      {{"192.0.2.9/32"}, {"tcp://192.0.2.9:9100"}},
      // Lists, names, IPv6 with or without brackets; each host once, in the order named.
      {{"printer-3.shop, 192.0.2.1", "192.0.2.1-2"},
       {"tcp://printer-3.shop:9100", "tcp://192.0.2.1:9100", "tcp://192.0.2.2:9100"}},
      {{"::1,[fe80::2]"}, {"tcp://[::1]:9100", "tcp://[fe80::2]:9100"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ranges.front());
    std::string error;
    const auto uris = ExpandScan(row.ranges, {9100}, 1024, &error);
    ASSERT_TRUE(uris) << error;
    EXPECT_EQ(row.uris, *uris);
  }
}

TEST(ScanRange, EveryHostOnEveryPort) {
  std::string error;
  const auto ports = ParseTcpPorts("9101-9102,9100,9101", &error);
  ASSERT_TRUE(ports) << error;
  EXPECT_EQ((std::vector<uint16_t>{9101, 9102, 9100}), *ports);
  const auto uris = ExpandScan({"10.0.0.1-2"}, *ports, 6, &error);
  ASSERT_TRUE(uris) << error;
  EXPECT_EQ((Uris{"tcp://10.0.0.1:9101", "tcp://10.0.0.1:9102", "tcp://10.0.0.1:9100",
                  "tcp://10.0.0.2:9101", "tcp://10.0.0.2:9102", "tcp://10.0.0.2:9100"}),
            *uris);
}

TEST(ScanRange, MoreThanTheLimitIsRefusedUnexpanded) {
  std::string error;
  EXPECT_TRUE(ExpandScan({"10.0.0.0/22"}, {9100}, 1022, &error));
  EXPECT_FALSE(ExpandScan({"10.0.0.0/22"}, {9100}, 1021, &error));
  EXPECT_NE(std::string::npos, error.find("1022 addresses")) << error;
  EXPECT_NE(std::string::npos, error.find("--max-hosts 1022")) << error;
  // Hosts times ports.
  EXPECT_FALSE(ExpandScan({"10.0.0.1-100"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1024, &error));
  // The whole IPv4 space is counted, not made.
  EXPECT_FALSE(ExpandScan({"0.0.0.0/0"}, {9100}, 1024, &error));
  EXPECT_NE(std::string::npos, error.find("4294967294 addresses")) << error;
}

TEST(ScanRange, TextsOfNoKnownFormAreRefused) {
  for (const char* range : {"", "10.0.0.1,", "10.0.0.0/33", "10.0.0.300/24", "10.0.0.9-3",
                            "10.0.0.1-10.0.0.0", "10.0.0.1-256", "host name", "a/b", "h?x=1"}) {
    std::string error;
    EXPECT_FALSE(ExpandScan({range}, {9100}, 1024, &error)) << range;
    EXPECT_FALSE(error.empty()) << range;
  }
  for (const char* ports : {"0", "65536", "9101-9100", "x", "", "9100,"}) {
    std::string error;
    EXPECT_FALSE(ParseTcpPorts(ports, &error)) << ports;
  }
}

}  // namespace
}  // namespace palvex::status
