// The simulated printer on the network: free ports reported, a range of printers each
// with its own state, one client at a time, and a client that leaves halfway through a
// command leaving nothing behind for the next one.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "palvex/ports/port_open.h"
#include "ports/port_session.h"
#include "sim/net/sim_server.h"
#include "support/result_assert.h"

namespace {

using namespace port_tests;
using palvex::sim::CommandKind;
using palvex::sim::SimPrinter;
using palvex::sim::SimServer;
using palvex::sim::SimServerOptions;

// `i` is the index of the printer within the server, the same index that ClientsServed and
// WithPrinter take. Ports() is read after Start because the default options let the system choose
// the port number.
std::string UriOf(const SimServer& server, size_t i) {
  return "tcp://127.0.0.1:" + std::to_string(server.Ports()[i]);
}

TEST(SimServerTest, EachPrinterOfARangeHasItsOwnPortAndState) {
  std::string error;
  SimServerOptions options;
  options.printers = 3;
  auto server = SimServer::Start(
      options,
      [](SimPrinter& p, size_t i) {
        // The printer's index goes into its own document, so printer 2 holds "Id":"2". A port that
        // led to the wrong printer, or state shared between printers, would give a different Id
        // below.
        p.SetDeviceDocument(R"({"FormatName":"QK-Form","Rev":"1","Id":")" + std::to_string(i) +
                            R"("})");
      },
      &error);
  ASSERT_TRUE(server) << error;
  ASSERT_EQ(3u, server->Ports().size());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(0, server->Ports()[i]) << "a free port is reported";
    auto port = palvex::ports::OpenPort(UriOf(*server, i), &error);
    ASSERT_TRUE(port) << error;
    // Engine keeps only the raw pointer, so it is declared after `port`: destruction runs in
    // reverse, and Finalize still has an open port to work on.
    Engine engine(port.get());
    ASSERT_RESULT(PALVEX_SUCCESS, Load(*engine, 0));
    EXPECT_EQ(std::to_string(i), engine.Value("Id"));
  }
}

TEST(SimServerTest, ChosenPortInUseIsRefusedInWords) {
  std::string error;
  auto first = SimServer::Start({}, {}, &error);
  ASSERT_TRUE(first) << error;
  SimServerOptions taken;
  // `first` has to outlive the second Start, since its listener is what keeps this port number
  // taken.
  taken.port = first->Ports()[0];
  EXPECT_EQ(nullptr, SimServer::Start(taken, {}, &error));
  EXPECT_NE(std::string::npos, error.find("in use")) << error;
}

TEST(SimServerTest, ClientLeavingHalfwayThroughACommandLeavesNothingForTheNext) {
  std::string error;
  auto server = SimServer::Start({}, {}, &error);
  ASSERT_TRUE(server) << error;
  {
    // A block store announcing 1000 bytes of which only 3 come: a printer keeping them
    // would swallow the next client's commands as block data.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server->Ports()[0]);
    ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // The bytes E8 03 00 00 are the announced length, low byte first: 0x03E8 = 1000.
    const uint8_t partial[] = {0x1D, 0x38, 0x49, 0xE8, 0x03, 0x00, 0x00, 0x33, 0x00, 0x01, 0x02};
    ASSERT_EQ(static_cast<ssize_t>(sizeof partial), send(fd, partial, sizeof partial, 0));
    close(fd);
  }
  auto port = palvex::ports::OpenPort(UriOf(*server, 0), &error);
  ASSERT_TRUE(port) << error;
  Engine engine(port.get());
  EXPECT_RESULT(PALVEX_SUCCESS, Load(*engine, 0));
  // The raw socket counts as the first client although its command was never completed.
  EXPECT_EQ(2u, server->ClientsServed(0));
  // Exactly one request shows that Load's command was read as a command; had it been taken as
  // block data, none would be recorded.
  server->WithPrinter(0, [](SimPrinter& p) {
    EXPECT_EQ(1u, p.CommandsOf(CommandKind::DeviceInfoRequest).size());
  });
}

TEST(SimServerTest, SecondClientIsServedOnceTheFirstLeaves) {
  std::string error;
  auto server = SimServer::Start({}, {}, &error);
  ASSERT_TRUE(server) << error;
  auto first = palvex::ports::OpenPort(UriOf(*server, 0), &error);
  ASSERT_TRUE(first) << error;
  // The system completes the connection from the listen queue, so this open succeeds while the
  // server is still busy with `first`.
  auto second = palvex::ports::OpenPort(UriOf(*server, 0), &error);  // queued
  ASSERT_TRUE(second) << error;
  {
    // The inner scope finalizes this engine before `first` is reset beneath it.
    Engine engine(first.get());
    EXPECT_RESULT(PALVEX_SUCCESS, Load(*engine, 0));
  }
  // A client that is only waiting in the queue is not counted yet.
  EXPECT_EQ(1u, server->ClientsServed(0));
  first.reset();
  Engine engine(second.get());
  EXPECT_RESULT(PALVEX_SUCCESS, Load(*engine, 0));
  EXPECT_EQ(2u, server->ClientsServed(0));
}

TEST(SimServerTest, StopEndsServingAndNewClientsAreRefused) {
  std::string error;
  auto server = SimServer::Start({}, {}, &error);
  ASSERT_TRUE(server) << error;
  // The address is built now because the port list goes away with the server.
  const std::string uri = UriOf(*server, 0);
  server->Stop();
  server->Wait();
  server.reset();
  int32_t result = 0;
  EXPECT_FALSE(palvex::ports::OpenPort(uri, &error, &result));
  EXPECT_RESULT(PALVEX_ERROR_PORT_UNAVAILABLE, result) << error;
}

}  // namespace
