#include "cli/serve/listen_address.h"

#include <gtest/gtest.h>

namespace palvex::serve {
namespace {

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
  ASSERT_EQ(address.has_value(), row.parses) << error;
  if (!address) {
    EXPECT_NE(error.find(row.text), std::string::npos) << "the words name the address given";
    return;
  }
  EXPECT_EQ(address->host, row.host);
  EXPECT_EQ(address->port, row.port);
  EXPECT_EQ(address->IsLoopback(), row.loopback);
}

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
  EXPECT_EQ((ListenAddress{"::1", 1}).UrlHost(), "[::1]");
  EXPECT_EQ((ListenAddress{"127.0.0.1", 1}).UrlHost(), "127.0.0.1");
  EXPECT_EQ((ListenAddress{"localhost", 1}).BindHost(), "127.0.0.1");
  EXPECT_TRUE((ListenAddress{"::", 1}).IsWildcard());
}

}  // namespace
}  // namespace palvex::serve
