/*
 * Checks how the text of a listen address is split into host and port, which texts are refused,
 * and what the parsed address says of itself. A table of cases runs through one parameterised
 * test, which compares either the parsed parts or the error words. A separate test builds
 * addresses directly, without the parser, to check the forms used for URLs and for binding.
 */
#include "cli/serve/listen_address.h"

#include <gtest/gtest.h>

namespace palvex::serve {
namespace {

// For a row with `parses` false, the host, port and loopback values are placeholders that the test
// does not compare.
struct ListenCase {
  const char* name;
  const char* text;
  bool parses;
  const char* host;
  int port;
  bool loopback;
};

class ListenAddressParse : public ::testing::TestWithParam<ListenCase> {};

TEST_P(ListenAddressParse, Row) {
  const ListenCase& row = GetParam();
  std::string error;
  const auto address = ParseListenAddress(row.text, &error);
  // This has to end the test on a mismatch, since the lines below dereference the address.
  ASSERT_EQ(row.parses, address.has_value()) << error;
  if (!address) {
    EXPECT_NE(std::string::npos, error.find(row.text)) << "the words name the address given";
    return;
  }
  EXPECT_EQ(row.host, address->host);
  EXPECT_EQ(row.port, address->port);
  EXPECT_EQ(row.loopback, address->IsLoopback());
}

// The port rows mark the edges: 0 is accepted, while 65536 is one above the largest TCP port. The
// names become part of the test names, so they must be unique and without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, ListenAddressParse,
    ::testing::Values(ListenCase{"Ipv4", "127.0.0.1:8080", true, "127.0.0.1", 8080, true},
                      ListenCase{"OtherLoopback", "127.1.2.3:1", true, "127.1.2.3", 1, true},
                      ListenCase{"AnyPort", "localhost:0", true, "localhost", 0, true},
                      ListenCase{"Ipv6", "[::1]:8080", true, "::1", 8080, true},
                      ListenCase{"Lan", "192.168.1.5:8080", true, "192.168.1.5", 8080, false},
                      ListenCase{"Wildcard", "0.0.0.0:8080", true, "0.0.0.0", 8080, false},
                      ListenCase{"Name", "printer.example:8080", false, "", 0, false},
                      ListenCase{"NoPort", "127.0.0.1", false, "", 0, false},
                      ListenCase{"PortTooLarge", "127.0.0.1:65536", false, "", 0, false},
                      ListenCase{"PortNotNumber", "127.0.0.1:http", false, "", 0, false},
                      ListenCase{"Ipv6Unbracketed", "::1:8080", false, "", 0, false},
                      ListenCase{"Empty", "", false, "", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListenAddress, UrlHostBracketsIpv6) {
  EXPECT_EQ("[::1]", (ListenAddress{"::1", 1}).UrlHost());
  EXPECT_EQ("127.0.0.1", (ListenAddress{"127.0.0.1", 1}).UrlHost());
  EXPECT_EQ("127.0.0.1", (ListenAddress{"localhost", 1}).BindHost());
  EXPECT_TRUE((ListenAddress{"::", 1}).IsWildcard());
}

}  // namespace
}  // namespace palvex::serve
