#include "cli/serve/accept_front.h"

#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

namespace palvex::serve {
namespace {

constexpr int kStopStepMs = 100;

// Closes after the answer has left: a close with unread bytes from the client (a refused
// body) would reset the connection and could lose the answer on its way. What the client
// still sends is read and dropped for a short while.
void CloseAfterAnswer(SocketId socket, const std::atomic<bool>& stopping,
                      const std::atomic<bool>& evicted) {
  EndSending(socket);
  char sink[4096];
  size_t dropped = 0;
  for (int step = 0; step < 5 && dropped < (1u << 18) && !stopping && !evicted; ++step) {
    if (WaitReady(socket, false, kStopStepMs) <= 0) continue;
    const long got = ReceiveSome(socket, sink, sizeof sink, true);
    if (got <= 0) break;
    dropped += static_cast<size_t>(got);
  }
  CloseSocket(socket);
}

}  // namespace

struct AcceptFront::Connection {
  std::thread thread;
  std::atomic<bool> done{false};
};

AcceptFront::AcceptFront(const ServeLimits& limits)
    : limits_(limits), guard_(limits.maxConnections, limits.maxPerAddress) {}

AcceptFront::~AcceptFront() {
  Stop();
  Reap(true);
  if (listener_ != kNoSocket) CloseSocket(listener_);
}

int AcceptFront::Bind(const std::string& host, int port, std::string* error) {
  int boundPort = -1;
  const SocketId socket = ListenOn(host, port, &boundPort, error);
  if (socket == kNoSocket) return -1;
  if (listener_ != kNoSocket) CloseSocket(listener_);
  listener_ = socket;
  return boundPort;
}

bool AcceptFront::Run(const ServeConnection& serve) {
  bool accepting = listener_ != kNoSocket;
  while (accepting && !stopping_) {
    const int ready = WaitReady(listener_, false, kStopStepMs);
    Reap(false);
    if (ready < 0) accepting = false;
    if (ready <= 0 || stopping_) continue;
    SocketId socket = kNoSocket;
    switch (AcceptOne(listener_, &socket)) {
      case Accepted::Socket: Admit(socket, serve); break;
      // Out of sockets: the client waits in the backlog until one is given back.
      case Accepted::Later: std::this_thread::sleep_for(std::chrono::milliseconds(10)); break;
      case Accepted::Again: break;
      case Accepted::Failed: accepting = false; break;
    }
  }
  const bool stopped = stopping_;
  Reap(true);
  return stopped;
}

void AcceptFront::Stop() { stopping_ = true; }

void AcceptFront::Admit(SocketId socket, const ServeConnection& serve) {
  std::string ip;
  int port = 0;
  PeerAddress(socket, &ip, &port);
  std::optional<ConnectionGuard::Slot> slot = guard_.Admit(ip);
  if (!slot) {
    static constexpr char kBusy[] =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 5\r\n"
        "Connection: close\r\n\r\n";
    SendSome(socket, kBusy, sizeof kBusy - 1, true);
    CloseSocket(socket);
    return;
  }
  auto connection = std::make_unique<Connection>();
  Connection* running = connection.get();
  try {
    connection->thread =
        std::thread([this, running, socket, &serve, slot = std::move(slot)]() mutable {
          serve(socket, *slot);
          CloseAfterAnswer(socket, stopping_, slot->Evicted());
          slot.reset();
          running->done = true;
        });
  } catch (const std::system_error&) {
    CloseSocket(socket);  // no thread to be had: the client is dropped
    return;
  }
  connections_.push_back(std::move(connection));
}

void AcceptFront::Reap(bool all) {
  for (auto at = connections_.begin(); at != connections_.end();) {
    if (all || (*at)->done) {
      (*at)->thread.join();
      at = connections_.erase(at);
    } else {
      ++at;
    }
  }
}

}  // namespace palvex::serve
