// The POSIX socket calls of TcpPort: look-up, a connect with its time-out, the busy
// check, the socket options.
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
#include "ports/tcp_connect.h"

namespace palvex::ports::detail {
namespace {

// Keep-alive: first probe after 10 s idle, then every 5 s; 3 unanswered mean lost.
constexpr int kKeepIdleS = 10;
// With the idle time this makes a silent peer count as lost after about 10 + 3 × 5 = 25 s.
constexpr int kKeepIntervalS = 5;
constexpr int kKeepCount = 3;

// Connects one socket to `address` within `timeoutMs`; the socket, or -1 with errno set.
int ConnectOne(const addrinfo& address, uint32_t timeoutMs) {
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address.ai_protocol);
  if (fd < 0) return -1;
  // A non-blocking connect can succeed at once, for instance to a local address; EINPROGRESS is
  // the usual answer.
  if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  using Clock = std::chrono::steady_clock;
  // A fixed deadline, so that a wait restarted after a signal gets only the time that is left.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLOUT, 0};
    const int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    // Time run out, or poll itself failed; both are reported as a time-out.
    if (ready <= 0) {
      close(fd);
      errno = ETIMEDOUT;
      return -1;
    }
    // Writable means only that the attempt is over. SO_ERROR tells how it ended, with 0 for a
    // connection.
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err == 0) return fd;
    close(fd);
    errno = err;
    return -1;
  }
}

bool Transient(int err) {
  return err == ECONNREFUSED || err == ETIMEDOUT || err == EHOSTUNREACH || err == ENETUNREACH ||
         err == EHOSTDOWN || err == ECONNRESET;
}

}  // namespace

ConnectAttempt ConnectToHost(const TcpOptions& options, const std::string& where) {
  ConnectAttempt attempt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is passed as digits, so no service name needs looking up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup =
      getaddrinfo(options.host.c_str(), std::to_string(options.port).c_str(), &hints, &found);
  if (lookup != 0) {
    // Only EAI_SYSTEM leaves its reason in errno; the other codes have their own words from
    // gai_strerror.
    attempt.failure = lookup == EAI_SYSTEM
                          ? OpenError(errno, "cannot look up " + options.host)
                          : PlainError(PALVEX_PORT_UNAVAILABLE, "cannot look up " + options.host +
                                                                    ": " + gai_strerror(lookup));
    attempt.retryable = lookup == EAI_AGAIN;
    return attempt;
  }
  int lastError = ECONNREFUSED;
  for (const addrinfo* a = found; a != nullptr && attempt.socket < 0; a = a->ai_next) {
    attempt.socket = ConnectOne(*a, options.connectTimeoutMs);
    // Each failure replaces the one before, so the message and `retryable` speak for the last
    // address tried.
    if (attempt.socket < 0) lastError = errno;
  }
  freeaddrinfo(found);
  if (attempt.socket < 0) {
    attempt.failure = OpenError(lastError, "cannot connect to " + where);
    if (lastError == ECONNREFUSED) attempt.failure.message += RefusedMeaning();
    if (lastError == ETIMEDOUT)
      attempt.failure.message += TimedOutMeaning(options.connectTimeoutMs);
    attempt.retryable = Transient(lastError);
  }
  return attempt;
}

// Watches a new connection for up to `ms` and tells whether the peer closed or reset it in that
// time. Silence until the deadline and arriving data both give false.
bool ClosedAtOnce(intptr_t socket, uint32_t ms) {
  const int fd = static_cast<int>(socket);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    const int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char byte = 0;
    // MSG_PEEK leaves the byte in the queue, so the first real read still gets it.
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK);
    if (n > 0) return false;  // it talks: not a refusal
    // 0 is an orderly close; an error such as ECONNRESET counts as closed too, while EAGAIN means
    // that nothing was there after all.
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

void TuneSocket(intptr_t socket, bool keepAlive) {
  const int fd = static_cast<int>(socket);
  const int on = 1;
  // Sends small writes at once instead of holding them back to be joined with later ones.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (!keepAlive) return;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
}

void CloseSocket(intptr_t socket) { close(static_cast<int>(socket)); }

// POSIX sockets need no start-up or clean-up for the process, so there is nothing to hold.
std::shared_ptr<void> HoldSockets() { return nullptr; }

}  // namespace palvex::ports::detail
