#include "cli/serve/accept_front.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include "cli/serve/connection_stream.h"

namespace palvex::serve {
namespace {

constexpr int kStopStepMs = 100;

// Closes after the answer has left: a close with unread bytes from the client (a refused
// body) would reset the connection and could lose the answer on its way. What the client
// still sends is read and dropped for a short while.
void CloseAfterAnswer(int socket, const std::atomic<bool>& stopping,
                      const std::atomic<bool>& evicted) {
  shutdown(socket, SHUT_WR);
  char sink[4096];
  size_t dropped = 0;
  for (int step = 0; step < 5 && dropped < (1u << 18) && !stopping && !evicted; ++step) {
    pollfd entry{socket, POLLIN, 0};
    if (poll(&entry, 1, kStopStepMs) <= 0) continue;
    const ssize_t got = recv(socket, sink, sizeof sink, MSG_DONTWAIT);
    if (got <= 0) break;
    dropped += static_cast<size_t>(got);
  }
  close(socket);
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
  if (listener_ >= 0) close(listener_);
}

int AcceptFront::Bind(const std::string& host, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    if (error) *error = "not an address to listen on: " + host;
    return -1;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);
  const int socket = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, 0);
  const int on = 1, off = 0;
  if (socket >= 0) {
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // "::" takes IPv4 clients too, as "0.0.0.0" does.
    if (found->ai_family == AF_INET6) {
      setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
  }
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  if (socket < 0 || bind(socket, found->ai_addr, found->ai_addrlen) != 0 ||
      listen(socket, SOMAXCONN) != 0 ||
      getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    if (error) *error = std::error_code(errno, std::generic_category()).message();
    if (socket >= 0) close(socket);
    return -1;
  }
  if (listener_ >= 0) close(listener_);
  listener_ = socket;
  std::string ip;
  int boundPort = -1;
  AddressText(bound, &ip, &boundPort);
  return boundPort;
}

bool AcceptFront::Run(const ServeConnection& serve) {
  bool accepting = listener_ >= 0;
  while (accepting && !stopping_) {
    pollfd entry{listener_, POLLIN, 0};
    const int ready = poll(&entry, 1, kStopStepMs);
    Reap(false);
    if (ready < 0 && errno != EINTR) accepting = false;
    if (ready <= 0 || stopping_) continue;
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket >= 0) {
      Admit(socket, serve);
    } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // Out of descriptors: the client waits in the backlog until one is given back.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
      accepting = false;
    }
  }
  const bool stopped = stopping_;
  Reap(true);
  return stopped;
}

void AcceptFront::Stop() { stopping_ = true; }

void AcceptFront::Admit(int socket, const ServeConnection& serve) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  std::string ip;
  int port = 0;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
    AddressText(peer, &ip, &port);
  }
  std::optional<ConnectionGuard::Slot> slot = guard_.Admit(ip);
  if (!slot) {
    static constexpr char kBusy[] =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 5\r\n"
        "Connection: close\r\n\r\n";
    send(socket, kBusy, sizeof kBusy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    close(socket);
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
    close(socket);  // no thread to be had: the client is dropped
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
