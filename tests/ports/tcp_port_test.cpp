// The TCP port over real loopback connections: answers handed over in pieces until their
// frame ends, the quiet gap, a peer that leaves, nobody listening, and whole engine
// operations against the simulated printer served on the network.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "palvex/ports/port_open.h"
#include "palvex/ports/tcp_port.h"
#include "ports/port_session.h"
#include "sim/net/sim_server.h"
#include "support/result_assert.h"

namespace {

using namespace port_tests;
using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::sim::SimPrinter;
using palvex::sim::SimServer;

struct ReadResult {
  uint32_t status;
  Bytes bytes;
};

// Reads as the engine does (100 ms each) until a status other than TIMEOUT, at most
// `maxReads` times.
std::vector<ReadResult> ReadUntilDone(IPort& port, int maxReads = 30) {
  std::vector<ReadResult> reads;
  for (int i = 0; i < maxReads; ++i) {
    Bytes buffer(65791);
    uint32_t count = 0;
    const uint32_t status =
        port.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &count, 100);
    buffer.resize(count);
    reads.push_back({status, buffer});
    if (status != PALVEX_PORT_TIMEOUT) break;
  }
  return reads;
}

Bytes Joined(const std::vector<ReadResult>& reads) {
  Bytes all;
  for (const ReadResult& r : reads) all.insert(all.end(), r.bytes.begin(), r.bytes.end());
  return all;
}

palvex::ports::PortPtr Open(const std::string& uri) {
  std::string error;
  palvex::ports::PortPtr port = palvex::ports::OpenPort(uri, &error);
  EXPECT_TRUE(port) << uri << ": " << error;
  return port;
}

TEST(TcpPortTest, PiecesWithLongPausesAreHandedOverUntilTheFrameEnds) {
  // "7\" then 150 ms of silence (longer than a Read and than the gap), then "0" NUL and
  // the first byte of a next answer.
  ScriptedPeer peer({{0, {0x37, 0x5C}}, {150, {0x30}}, {150, {0x00, 0x3F}}});
  auto port = Open(peer.Uri());
  ASSERT_TRUE(port);
  const std::vector<ReadResult> reads = ReadUntilDone(*port);
  ASSERT_PORT_STATUS(PALVEX_PORT_OK, reads.back().status);
  EXPECT_EQ((Bytes{0x37, 0x5C, 0x30, 0x00}), Joined(reads))
      << "the whole frame and nothing past its end";
  size_t piecesBefore = 0;
  for (size_t i = 0; i + 1 < reads.size(); ++i) {
    if (!reads[i].bytes.empty()) ++piecesBefore;
  }
  EXPECT_GE(piecesBefore, 1u) << "what came first is handed over with the time-out status";
  // The byte after the frame waits for the next receive.
  const std::vector<ReadResult> next = ReadUntilDone(*port, 1);
  EXPECT_PORT_STATUS(PALVEX_PORT_TIMEOUT, next.back().status) << "an unfinished frame";
  EXPECT_EQ((Bytes{0x3F}), Joined(next));
}

TEST(TcpPortTest, BytesOfNoFrameEndOnTheQuietGap) {
  ScriptedPeer peer({PeerStep{0, {0x0C}}});  // a one-byte status answer
  auto port = Open(peer.Uri() + "?gap=30");
  ASSERT_TRUE(port);
  const std::vector<ReadResult> reads = ReadUntilDone(*port, 5);
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, reads.back().status);
  EXPECT_EQ((Bytes{0x0C}), Joined(reads));
}

TEST(TcpPortTest, APeerThatLeavesIsReportedOnEveryLaterCall) {
  ScriptedPeer peer({{0, {0x3F, 0x20, 0x30, 0x00}, true}});
  auto port = Open(peer.Uri());
  ASSERT_TRUE(port);
  // The answer that came before the peer left is still handed over whole.
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, ReadUntilDone(*port).back().status);
  EXPECT_PORT_STATUS(PALVEX_PORT_DISCONNECTED, ReadUntilDone(*port).back().status);
  const uint8_t reset[] = {0x1B, 0x40};
  uint32_t written = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_DISCONNECTED, port->Write(reset, 2, &written, 100));
  EXPECT_PORT_STATUS(PALVEX_PORT_DISCONNECTED, port->PrepareSend());
  EXPECT_PORT_STATUS(PALVEX_PORT_DISCONNECTED, port->BeginTransfer());
}

TEST(TcpPortTest, NobodyListeningFailsAtOnceInWords) {
  const std::string uri = "tcp://127.0.0.1:" + std::to_string(UnusedPort());
  IPort* port = reinterpret_cast<IPort*>(&port);  // must be cleared
  char error[160];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_RESULT(PALVEX_ERROR_PORT_UNAVAILABLE,
                palvex_port_open(uri.c_str(), &port, error, sizeof error));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(nullptr, port);
  EXPECT_NE(std::string::npos, std::string(error).find("refused")) << error;
  RecordProperty("refusal_ms",
                 static_cast<int>(
                     std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

TEST(TcpPortTest, ConnectThatIsNotAnsweredEndsOnItsTimeOut) {
  // A listener whose queue is full drops further connection requests unanswered.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, listen(listener, 0));
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::vector<int> queued;
  for (int i = 0; i < 3; ++i) {
    queued.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    connect(queued.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  const std::string uri =
      "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "?connect=200";
  std::string error;
  int32_t result = 0;
  EXPECT_FALSE(palvex::ports::OpenPort(uri, &error, &result));
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, result) << error;
  EXPECT_NE(std::string::npos, error.find("timed out")) << error;
  for (int fd : queued) close(fd);
  close(listener);
}

TEST(TcpPortTest, ErrorTextIsCutToTheCallersBuffer) {
  IPort* port = nullptr;
  char error[8] = "xxxxxxx";
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                palvex_port_open("bogus:", &port, error, sizeof error));
  EXPECT_EQ(7u, std::string(error).size());
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, palvex_port_open(nullptr, &port, nullptr, 0));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                palvex_port_open("sim", nullptr, error, sizeof error));
  palvex_port_close(nullptr);  // ignored
}

// Whole Loads over the network, the device information arriving in pieces 150 ms apart
// (longer than the engine's 100 ms between reads) in the plain and length-prefixed
// forms, or in blocks that each wait for the engine's ACK.
struct PiecesCase {
  std::string name;
  uint8_t extended;
  bool pieces;
  size_t blockSize;
};

class TcpPiecesTest : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(TcpPiecesTest, LoadReceivesTheWholeAnswer) {
  std::string error;
  const PiecesCase c = GetParam();
  auto server = SimServer::Start(
      {},
      [c](SimPrinter& p, size_t) {
        p.SetDeviceDocument(R"({"FormatName":"QK-Form","Rev":"1","Printer":{"Model":"NET-1"}})");
        p.SetBlockSize(c.blockSize);
        // 3 pieces: the length field of the prefixed form is split from its data.
        if (c.pieces) {
          p.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoRequest), Fault::Pieces(28, 150));
        }
      },
      &error);
  ASSERT_TRUE(server) << error;
  auto port = Open("tcp://127.0.0.1:" + std::to_string(server->Ports()[0]));
  ASSERT_TRUE(port);
  Engine engine(port.get());
  ASSERT_RESULT(PALVEX_SUCCESS, Load(*engine, GetParam().extended));
  EXPECT_EQ("NET-1", engine.Value("Printer/Model"));
}

INSTANTIATE_TEST_SUITE_P(Forms, TcpPiecesTest,
                         ::testing::Values(PiecesCase{"Plain", 0, true, 0},
                                           PiecesCase{"LengthPrefixed", 1, true, 0},
                                           PiecesCase{"BlocksAfterEachAck", 0, false, 16},
                                           PiecesCase{"PrefixedBlocksAfterEachAck", 1, false, 16}),
                         [](const ::testing::TestParamInfo<PiecesCase>& info) {
                           return info.param.name;
                         });

TEST(TcpPortTest, BlockWithEveryByteValueRoundTripsOverTheNetwork) {
  std::string error;
  auto server = SimServer::Start({}, {}, &error);
  ASSERT_TRUE(server) << error;
  auto port = Open("tcp://[::ffff:127.0.0.1]:" + std::to_string(server->Ports()[0]));
  ASSERT_TRUE(port);
  Engine engine(port.get());
  Bytes block(70000);  // more than one length-prefixed frame holds; zeros included
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
  ASSERT_RESULT(PALVEX_SUCCESS, SetBlockData(*engine, "Logo", 4, "Main", 4, block.data(),
                                             static_cast<uint32_t>(block.size()), 0));
  for (uint8_t raw : {uint8_t{1}, uint8_t{0}}) {
    Bytes back(block.size());
    uint32_t length = 0;
    ASSERT_RESULT(PALVEX_SUCCESS, GetBlockData(*engine, "Logo", 4, "Main", 4, back.data(),
                                               static_cast<uint32_t>(back.size()), &length, raw))
        << "raw " << int(raw);
    EXPECT_EQ(block.size(), length);
    EXPECT_EQ(block, back) << "raw " << int(raw);
  }
}

}  // namespace
