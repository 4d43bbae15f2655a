// A network printer whose data port another client holds, over real loopback sockets:
// refused and closed-at-once connections reported as busy, and the bounded connect retries
// with their back-off, paused through a recording function instead of real sleeps.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "palvex/ports/port_open.h"
#include "palvex/ports/tcp_port.h"
#include "ports/port_session.h"
#include "ports/tcp_connect.h"
#include "support/result_assert.h"

namespace {

using palvex::ports::PortError;
using palvex::ports::TcpOptions;
using palvex::ports::detail::ConnectWithRetries;
using palvex::ports::detail::RetryPauseMs;

// A listening socket on 127.0.0.1:`port` (0: a free one).
int Listen(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  // SO_REUSEADDR lets bind take a given port even when closed connections on it still linger in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // Once listen succeeds, the system completes up to about 8 connections by itself, so a client
  // can connect without anyone calling accept. Several tests below rely on this. On success the
  // caller owns the descriptor.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

uint16_t PortOf(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  // With port 0 the system picks the number at bind, so it has to be asked for afterwards. If the
  // call fails, the zeroed address makes the result 0.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

// A printer busy with another client: takes each connection and closes it at once, for
// the first `busyTimes` clients; later ones are kept (and closed at the end).
class BusyPrinter {
 public:
  // `listenFd_` is declared before `port_` and so is initialized first, which PortOf needs. The
  // thread starts in the body, when every member it uses exists.
  explicit BusyPrinter(int busyTimes) : listenFd_(Listen(0)), port_(PortOf(listenFd_)) {
    thread_ = std::thread([this, busyTimes] {
      for (int i = 0; i < busyTimes; ++i) {
        const int fd = accept(listenFd_, nullptr, nullptr);
        // The destructor's shutdown makes accept fail, which ends the thread even if fewer than
        // `busyTimes` clients came.
        if (fd < 0) return;
        close(fd);
        ++refused;
      }
    });
  }
  ~BusyPrinter() {
    shutdown(listenFd_, SHUT_RDWR);  // ends a waiting accept
    // The join comes before the close, so that the descriptor number cannot be reused while the
    // thread may still be accepting on it.
    thread_.join();
    close(listenFd_);
  }
  uint16_t Port() const { return port_; }
  std::atomic<int> refused{0};

 private:
  int listenFd_;
  uint16_t port_;
  std::thread thread_;
};

TcpOptions Loopback(uint16_t port, uint32_t retries) {
  TcpOptions options;
  options.host = "127.0.0.1";
  options.port = port;
  options.connectTimeoutMs = 1000;
  // Retries come on top of the first attempt: 3 retries allow 4 attempts.
  options.connectRetries = retries;
  return options;
}

TEST(ConnectRetryTest, BackOffDoublesFromAQuarterSecondUpToTwo) {
  const std::vector<uint32_t> expected{250, 500, 1000, 2000, 2000, 2000};
  // Retries count from 1. The third pause is 250 * 2 * 2 = 1000 ms; the fifth would be 4000 ms by
  // doubling alone and is held at 2000.
  for (uint32_t retry = 1; retry <= expected.size(); ++retry) {
    EXPECT_EQ(expected[retry - 1], RetryPauseMs(retry)) << "retry " << retry;
  }
  EXPECT_EQ(2000u, RetryPauseMs(palvex::ports::kMostConnectRetries));
}

TEST(ConnectRetryTest, RefusedEveryTimeStopsAfterTheRetriesWithBusyWords) {
  std::vector<uint32_t> pauses;
  PortError failure;
  // The pause function only records its argument and returns, so the back-off costs the test no
  // real time.
  const int fd = ConnectWithRetries(Loopback(port_tests::UnusedPort(), 3), &failure,
                                    [&pauses](uint32_t ms) { pauses.push_back(ms); });
  EXPECT_EQ(-1, fd);
  // Pauses lie between attempts, with none after the last: 4 attempts give 3 pauses, 250 + 500 +
  // 1000 = 1750 ms, the sum the message must name.
  EXPECT_EQ((std::vector<uint32_t>{250, 500, 1000}), pauses);
  EXPECT_PORT_STATUS(PALVEX_PORT_UNAVAILABLE, failure.status);
  EXPECT_NE(std::string::npos, failure.message.find("busy with another client")) << failure.message;
  EXPECT_NE(std::string::npos, failure.message.find("4 attempts with 1750 ms of pauses"))
      << failure.message;
}

TEST(ConnectRetryTest, APrinterThatComesFreeDuringTheBackOffIsReached) {
  const uint16_t port = port_tests::UnusedPort();
  int listener = -1;
  std::vector<uint32_t> pauses;
  PortError failure;
  // The data port opens during the second pause.
  const int fd = ConnectWithRetries(Loopback(port, 5), &failure, [&](uint32_t ms) {
    pauses.push_back(ms);
    if (pauses.size() == 2) listener = Listen(port);
  });
  EXPECT_GE(fd, 0) << failure.message;
  EXPECT_EQ((std::vector<uint32_t>{250, 500}), pauses);
  if (fd >= 0) close(fd);
  if (listener >= 0) close(listener);
}

TEST(ConnectRetryTest, NoRetriesMeansOneAttemptAndNoPause) {
  std::vector<uint32_t> pauses;
  PortError failure;
  EXPECT_EQ(-1, ConnectWithRetries(Loopback(port_tests::UnusedPort(), 0), &failure,
                                   [&pauses](uint32_t ms) { pauses.push_back(ms); }));
  EXPECT_TRUE(pauses.empty());
  // After a single attempt the message leaves out the count of attempts.
  EXPECT_EQ(std::string::npos, failure.message.find("attempts")) << failure.message;
}

TEST(ConnectRetryTest, ALookupFailureIsNotRetried) {
  std::vector<uint32_t> pauses;
  PortError failure;
  TcpOptions options = Loopback(9100, 3);
  // The top-level name "invalid" is reserved and never resolves, so the failure comes from the
  // lookup and port 9100 is not contacted.
  options.host = "no-such-host.invalid";
  EXPECT_EQ(-1, ConnectWithRetries(options, &failure,
                                   [&pauses](uint32_t ms) { pauses.push_back(ms); }));
  EXPECT_TRUE(pauses.empty()) << failure.message;
}

TEST(BusyPrinterTest, ConnectionClosedAtOnceIsReportedBusyNotSilent) {
  // Only one client is turned away, so a second attempt would be kept and the open would succeed.
  // The failure expected below therefore also shows that an address without a retry option gets
  // one attempt.
  BusyPrinter printer(1);
  std::string error;
  int32_t result = PALVEX_SUCCESS;
  auto port =
      palvex::ports::OpenPort("tcp://127.0.0.1:" + std::to_string(printer.Port()), &error, &result);
  EXPECT_FALSE(port);
  EXPECT_RESULT(PALVEX_ERROR_PORT_UNAVAILABLE, result);
  EXPECT_NE(std::string::npos, error.find("closed it at once: the printer is busy")) << error;
}

TEST(BusyPrinterTest, RetriesOutlastAPrinterBusyForTwoAttempts) {
  BusyPrinter printer(2);
  std::vector<uint32_t> pauses;
  PortError failure;
  // Attempts 1 and 2 connect and are closed at once, which counts as busy just as a refusal does.
  // The third stays in the listen queue and is taken as good, so one of the 3 retries is left
  // over.
  const int fd = ConnectWithRetries(Loopback(printer.Port(), 3), &failure,
                                    [&pauses](uint32_t ms) { pauses.push_back(ms); });
  EXPECT_GE(fd, 0) << failure.message;
  EXPECT_EQ(2, printer.refused.load());
  EXPECT_EQ((std::vector<uint32_t>{250, 500}), pauses);
  if (fd >= 0) close(fd);
}

TEST(BusyPrinterTest, AQuietPrinterThatKeepsTheConnectionIsNotBusy) {
  BusyPrinter printer(0);  // takes the connection into its backlog and says nothing
  PortError failure;
  // No retries are allowed, so mistaking silence for a busy printer would give -1 here and could
  // not be hidden by a later attempt.
  const int fd = ConnectWithRetries(Loopback(printer.Port(), 0), &failure, [](uint32_t) {});
  EXPECT_GE(fd, 0) << failure.message;
  if (fd >= 0) close(fd);
}

TEST(BusyPrinterTest, MoreRetriesThanTheCapAreRefused) {
  // One more than the cap. The status expected below is an invalid argument, which sets this apart
  // from a printer that cannot be reached.
  TcpOptions options = Loopback(9100, palvex::ports::kMostConnectRetries + 1);
  PortError failure;
  EXPECT_FALSE(palvex::ports::TcpPort::Connect(options, &failure));
  EXPECT_PORT_STATUS(PALVEX_PORT_INVALID_ARGUMENT, failure.status);
}

}  // namespace
