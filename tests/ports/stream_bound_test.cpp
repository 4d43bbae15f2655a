// The bound on what a stream port holds: a peer on loopback that sends far more than the
// engine takes at a time never makes the port hold more than its bound, answers that
// straddle the bound still end where their frames end, and an answer far over the
// engine's byte bounds ends with the code the header promises.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/palvex_engine.h"
#include "palvex/ports/stream_port.h"
#include "ports/port_session.h"
#include "ports/stream_core.h"
#include "sim/net/sim_server.h"
#include "sim/reply_frames.h"
#include "support/result_assert.h"
#include "support/virtual_clock.h"

namespace {

using namespace port_tests;
using palvex::ports::kStreamHeldLimit;
using palvex::ports::detail::StreamCore;
using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::sim::SimServer;

constexpr uint32_t kEngineRead = 65791;

// A blocking TCP connection to 127.0.0.1:`port`, or -1.
int ConnectLoopback(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A stream core over a loopback connection whose far end sends `stream` at once, as fast
// as the connection takes it, then stays until the core is gone.
struct StreamingLine {
  explicit StreamingLine(Bytes stream) : peer({PeerStep{0, std::move(stream)}}) {
    const int fd = ConnectLoopback(peer.Port());
    EXPECT_GE(fd, 0);
    core = std::make_unique<StreamCore>(fd, StreamCore::Kind::Socket, 50);
    // Let the system's buffers fill up before the first Read: an unbounded port would
    // take all of them in at once.
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ScriptedPeer peer;
  std::unique_ptr<StreamCore> core;
};

struct Piece {
  uint32_t status;
  Bytes bytes;
};

// Reads as the engine does until one answer is complete (or `maxReads` pieces).
Piece ReadAnswer(StreamCore& core, size_t maxReads = 200) {
  Piece answer{PALVEX_PORT_TIMEOUT, {}};
  Bytes buffer(kEngineRead);
  for (size_t i = 0; i < maxReads && answer.status == PALVEX_PORT_TIMEOUT; ++i) {
    uint32_t count = 0;
    answer.status = core.Read(buffer.data(), kEngineRead, &count, 100);
    answer.bytes.insert(answer.bytes.end(), buffer.begin(), buffer.begin() + count);
  }
  return answer;
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A "?" frame of `size` bytes in all: no 0x00 before its terminator.
Bytes TerminatedFrame(size_t size, uint8_t fill) {
  Bytes frame(size, fill);
  frame.front() = 0x3F;
  frame.back() = 0x00;
  return frame;
}

TEST(StreamBoundTest, APeerThatSendsFarMoreNeverFillsThePortPastItsBound) {
  // One frame that never ends, 32 MiB: a hundred and twenty times the bound.
  const size_t total = size_t{32} << 20;
  Bytes stream(total, 0x20);
  stream.front() = 0x3F;
  StreamingLine line(stream);
  size_t received = 0;
  Bytes buffer(kEngineRead);
  bool same = true;
  for (size_t reads = 0; received < total && reads < 4 * total / kEngineRead; ++reads) {
    uint32_t count = 0;
    const uint32_t status = line.core->Read(buffer.data(), kEngineRead, &count, 100);
    ASSERT_PORT_STATUS(PALVEX_PORT_TIMEOUT, status) << "the frame never ends";
    for (uint32_t i = 0; i < count; ++i) same = same && buffer[i] == stream[received + i];
    received += count;
  }
  EXPECT_EQ(total, received) << "everything the peer sent arrives";
  EXPECT_TRUE(same) << "in order";
  EXPECT_LE(line.core->HighestHeld(), size_t{kStreamHeldLimit});
  EXPECT_GE(line.core->HighestHeld(), size_t{kEngineRead}) << "the bound leaves room to read";
}

// Answers sent back to back, all at once, so that the bound falls inside some of them:
// each must still end exactly where its frame ends, and nothing may be lost at the bound.
struct StraddleCase {
  std::string name;
  std::vector<Bytes> answers;
};

void PrintTo(const StraddleCase& c, std::ostream* os) { *os << c.name; }

class StreamStraddleTest : public ::testing::TestWithParam<StraddleCase> {};

TEST_P(StreamStraddleTest, AnswersEndAtTheirFramesAcrossTheBound) {
  const StraddleCase& c = GetParam();
  StreamingLine line(Concat(c.answers));
  for (size_t i = 0; i < c.answers.size(); ++i) {
    const Piece answer = ReadAnswer(*line.core);
    ASSERT_PORT_STATUS(PALVEX_PORT_OK, answer.status) << "answer " << i;
    ASSERT_EQ(c.answers[i], answer.bytes) << "answer " << i;
  }
  EXPECT_LE(line.core->HighestHeld(), size_t{kStreamHeldLimit});
}

std::vector<Bytes> PrefixedAnswers(size_t count) {
  // Full prefixed frames whose data holds 0x00 too: four of them end 1004 bytes short of
  // the bound, so the fifth straddles it.
  std::vector<Bytes> answers;
  for (size_t i = 0; i < count; ++i) {
    Bytes data(0xFFFF);
    for (size_t j = 0; j < data.size(); ++j) data[j] = static_cast<uint8_t>(j * 31 + i);
    answers.push_back(palvex::sim::PrefixedBlocks(0x53, 0x23, data, 0)[0]);
  }
  return answers;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StreamStraddleTest,
    ::testing::Values(StraddleCase{"PrefixedFrames", PrefixedAnswers(9)},
                      // A frame longer than the bound itself, its terminator far past it.
                      StraddleCase{"FrameLongerThanTheBound",
                                   {TerminatedFrame(kStreamHeldLimit - 10, 0x41),
                                    TerminatedFrame(3 * size_t{kStreamHeldLimit} + 7, 0x42),
                                    TerminatedFrame(4, 0x43)}},
                      // The first fill ends exactly at the first frame's end.
                      StraddleCase{"BoundAtAFrameEnd",
                                   {TerminatedFrame(kStreamHeldLimit, 0x44),
                                    TerminatedFrame(kStreamHeldLimit - 2, 0x45),
                                    palvex::sim::PrefixedBlocks(0x53, 0x24, Bytes(300, 0x00),
                                                                0)[0]}}),
    [](const ::testing::TestParamInfo<StraddleCase>& info) { return info.param.name; });

// A stream port over a core the test keeps sight of.
class CountedPort : public palvex::ports::StreamPort {
 public:
  explicit CountedPort(std::unique_ptr<StreamCore> core) : StreamPort(std::move(core)) {}
};

TEST(StreamBoundTest, AnAnswerFarOverTheDocumentBoundEndsMalformedWithTheBoundHeld) {
  // The device information in "more blocks follow" frames, all sent at once without
  // waiting for the ACKs: 33 MiB, just over the 32 MiB the engine takes for a document.
  Bytes document(size_t{33} << 20, '{');
  std::vector<Bytes> frames = palvex::sim::PrefixedBlocks(0x53, 0x24, document, 0);
  const Bytes flood = Concat(frames);
  frames.clear();
  std::string error;
  auto server = SimServer::Start(
      {},
      [&flood](palvex::sim::SimPrinter& p, size_t) {
        p.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoRequest), Fault::Garbage(flood));
      },
      &error);
  ASSERT_TRUE(server) << error;
  const int fd = ConnectLoopback(server->Ports()[0]);
  ASSERT_GE(fd, 0);
  auto owned = std::make_unique<StreamCore>(fd, StreamCore::Kind::Socket, 50);
  StreamCore* core = owned.get();
  CountedPort port(std::move(owned));
  // The engine's own waits (a failed exchange ends only when its 60 s have passed) run
  // on a virtual clock; the port's run on the real one.
  CPalvex engine(&port, MakeVirtualClock());
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, engine.Load(1));
  EXPECT_LE(core->HighestHeld(), size_t{kStreamHeldLimit});
}

}  // namespace
