#include "palvex/ports/tcp_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "ports/os_status.h"
#include "ports/stream_core.h"

namespace palvex::ports {
namespace {

// Keep-alive: first probe after 10 s idle, then every 5 s; 3 unanswered mean lost.
constexpr int kKeepIdleS = 10;
constexpr int kKeepIntervalS = 5;
constexpr int kKeepCount = 3;

// Connects one socket to `address` within `timeoutMs`; the socket, or -1 with errno set.
int ConnectOne(const addrinfo& address, uint32_t timeoutMs) {
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address.ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLOUT, 0};
    const int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      close(fd);
      errno = ETIMEDOUT;
      return -1;
    }
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err == 0) return fd;
    close(fd);
    errno = err;
    return -1;
  }
}

void Tune(int fd, bool keepAlive) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (!keepAlive) return;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
}

}  // namespace

std::unique_ptr<TcpPort> TcpPort::Connect(const TcpOptions& options, PortError* error) {
  PortError ignored;
  PortError& failure = error != nullptr ? *error : ignored;
  failure = PortError{};
  const std::string where = options.host + ":" + std::to_string(options.port);
  if (options.host.empty() || options.port == 0) {
    failure = PlainError(PALVEX_PORT_INVALID_ARGUMENT, "no host or port 0 in " + where);
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup =
      getaddrinfo(options.host.c_str(), std::to_string(options.port).c_str(), &hints, &found);
  if (lookup != 0) {
    failure = lookup == EAI_SYSTEM
                  ? OpenError(errno, "cannot look up " + options.host)
                  : PlainError(PALVEX_PORT_UNAVAILABLE,
                               "cannot look up " + options.host + ": " + gai_strerror(lookup));
    return nullptr;
  }
  int fd = -1;
  int lastError = ECONNREFUSED;
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ConnectOne(*a, options.connectTimeoutMs);
    if (fd < 0) lastError = errno;
  }
  freeaddrinfo(found);
  if (fd < 0) {
    failure = OpenError(lastError, "cannot connect to " + where);
    return nullptr;
  }
  Tune(fd, options.keepAlive);
  auto core = std::make_unique<detail::StreamCore>(fd, detail::StreamCore::Kind::Socket,
                                                   options.quietGapMs);
  return std::unique_ptr<TcpPort>(new TcpPort(std::move(core)));
}

}  // namespace palvex::ports
