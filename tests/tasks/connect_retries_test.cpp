// The connect retries a long-running caller adds to a network printer's address, unless
// the address gives its own.
#include "tasks/connect_retries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RetryRow {
  std::string uri;
  std::string expected;
};

TEST(ConnectRetries, AddedOnlyToTcpAddressesWithoutTheirOwn) {
  const RetryRow rows[] = {
      {"tcp://printer", "tcp://printer?retry=3"},
      {"tcp://[::1]:9100?connect=500", "tcp://[::1]:9100?connect=500&retry=3"},
      {"tcp://printer?retry=0", "tcp://printer?retry=0"},
      {"tcp://printer?connect=5&retry=7", "tcp://printer?connect=5&retry=7"},
      {"tcp://printer?retryx=1", "tcp://printer?retryx=1&retry=3"},
      {"serial:/dev/ttyUSB0", "serial:/dev/ttyUSB0"},
      {"file:/dev/usb/lp0", "file:/dev/usb/lp0"},
      {"sim", "sim"},
  };
  for (const RetryRow& row : rows) {
    EXPECT_EQ(row.expected, palvex::tasks::WithConnectRetries(row.uri, 3)) << row.uri;
  }
}

}  // namespace
