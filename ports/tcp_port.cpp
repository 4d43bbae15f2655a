/*
 * Opens a TCP connection to a printer with POSIX sockets and wraps it in a stream core. Connect
 * checks the options, then runs bounded retries; each attempt looks the host up, tries its
 * addresses in turn and watches the new connection briefly for a peer that drops it. Failed steps
 * close their own descriptor, so only a live one travels up, and it belongs to the core in the
 * end. The reason of a failed connect travels in errno, which must therefore be read before
 * another call can change it.
 */
#include "palvex/ports/tcp_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "ports/os_status.h"
#include "ports/stream_core.h"
#include "ports/tcp_connect.h"

namespace palvex::ports {
namespace {

// Keep-alive: first probe after 10 s idle, then every 5 s; 3 unanswered mean lost.
constexpr int kKeepIdleS = 10;
constexpr int kKeepIntervalS = 5;
// A vanished peer on an idle line is thus noticed after about 10 + 3 * 5 = 25 s.
constexpr int kKeepCount = 3;

// Connects one socket to `address` within `timeoutMs`; the socket, or -1 with errno set.
int ConnectOne(const addrinfo& address, uint32_t timeoutMs) {
  // Non-blocking, so that connect() returns at once and the wait below can be bounded;
  // close-on-exec keeps the descriptor out of programs this process starts.
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address.ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    // close() may overwrite errno, and the caller reads the reason from there.
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  using Clock = std::chrono::steady_clock;
  // A fixed end time, so that a wait restarted after a signal gets only what is left and not the
  // whole time-out again.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLOUT, 0};
    // The rest is cut to whole milliseconds: with under 1 ms left, poll is skipped and the attempt
    // counts as timed out.
    const int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      close(fd);
      errno = ETIMEDOUT;
      return -1;
    }
    int err = 0;
    socklen_t len = sizeof err;
    // The socket turns writable when the connect fails as well as when it succeeds; only SO_ERROR
    // tells the two apart.
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err == 0) return fd;
    close(fd);
    errno = err;
    return -1;
  }
}

// The results are not checked: an option that the system refuses leaves the connection as it was.
// TCP_NODELAY sends short commands at once instead of holding them back for the peer's
// acknowledgement.
void Tune(int fd, bool keepAlive) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (!keepAlive) return;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
}

// True when the peer closed (or reset) the fresh connection within `ms` without sending
// a byte: a printer that serves one client at a time and already has one does this.
bool ClosedAtOnce(int fd, uint32_t ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    const int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    // Silence for the whole time means the connection stands, so a printer that says nothing costs
    // every successful connect the full watch.
    if (ready <= 0) return false;
    char byte = 0;
    // MSG_PEEK leaves the byte in the socket, so the stream core still reads the answer from its
    // first byte.
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK);
    if (n > 0) return false;  // it talks: not a refusal
    // 0 is an orderly close, and an error such as ECONNRESET counts as closed too. EAGAIN only
    // means that poll woke with nothing to read.
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

struct Attempt {
  int fd = -1;
  PortError failure;
  bool retryable = false;  // another attempt may fare better
};

// Errors that may pass by themselves, such as a refusal while another client is served. The rest
// end the retries at once.
bool Transient(int err) {
  return err == ECONNREFUSED || err == ETIMEDOUT || err == EHOSTUNREACH || err == ENETUNREACH ||
         err == EHOSTDOWN || err == ECONNRESET;
}

// Words after the system's own that say what a failed connect means for a printer.
std::string Meaning(int err, uint32_t timeoutMs) {
  if (err == ECONNREFUSED) {
    return ": the printer's host answers but its data port takes no connection: the printer "
           "is busy with another client (such as the shop's till), or nothing listens on that "
           "port";
  }
  if (err == ETIMEDOUT) {
    return ": no answer within " + std::to_string(timeoutMs) +
           " ms (the printer is switched off or out of reach)";
  }
  return "";
}

// The lookup is outside the connect time-out, and each address gets that time-out in full: two
// silent addresses at 3000 ms take about 6 s.
Attempt ConnectOnce(const TcpOptions& options, const std::string& where) {
  Attempt attempt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup =
      getaddrinfo(options.host.c_str(), std::to_string(options.port).c_str(), &hints, &found);
  if (lookup != 0) {
    // For EAI_SYSTEM the reason is in errno; the other lookup codes have their own words from
    // gai_strerror.
    attempt.failure = lookup == EAI_SYSTEM
                          ? OpenError(errno, "cannot look up " + options.host)
                          : PlainError(PALVEX_PORT_UNAVAILABLE, "cannot look up " + options.host +
                                                                    ": " + gai_strerror(lookup));
    // Only a temporary failure of the name service is worth another try; an unknown name is final.
    attempt.retryable = lookup == EAI_AGAIN;
    return attempt;
  }
  int lastError = ECONNREFUSED;
  // Stops at the first address that connects. When none does, the error of the last one decides
  // both the message and whether to retry.
  for (const addrinfo* a = found; a != nullptr && attempt.fd < 0; a = a->ai_next) {
    attempt.fd = ConnectOne(*a, options.connectTimeoutMs);
    if (attempt.fd < 0) lastError = errno;
  }
  freeaddrinfo(found);
  if (attempt.fd < 0) {
    attempt.failure = OpenError(lastError, "cannot connect to " + where);
    attempt.failure.message += Meaning(lastError, options.connectTimeoutMs);
    attempt.retryable = Transient(lastError);
    return attempt;
  }
  if (ClosedAtOnce(attempt.fd, std::min(detail::kSettleMs, options.connectTimeoutMs))) {
    close(attempt.fd);
    attempt.fd = -1;
    attempt.failure =
        PlainError(PALVEX_PORT_UNAVAILABLE, where +
                                                " took the connection and closed it at once: the "
                                                "printer is busy with another client (such as the "
                                                "shop's till)");
    attempt.retryable = true;
  }
  return attempt;
}

}  // namespace

namespace detail {

uint32_t RetryPauseMs(uint32_t retry) {
  const uint32_t doublings = retry > 4 ? 3 : retry - 1;
  return std::min<uint32_t>(250u << doublings, 2000u);
}

// With connectRetries 2 and a printer that stays busy: attempt, 250 ms, attempt, 500 ms, attempt,
// then -1 with "(3 attempts with 750 ms of pauses between them)" added to the last failure. An
// error that is not retryable returns without a pause.
int ConnectWithRetries(const TcpOptions& options, PortError* failure,
                       const std::function<void(uint32_t ms)>& pause) {
  const std::string where = options.host + ":" + std::to_string(options.port);
  uint32_t paused = 0;
  for (uint32_t retry = 0;; ++retry) {
    Attempt attempt = ConnectOnce(options, where);
    if (attempt.fd >= 0) return attempt.fd;
    if (!attempt.retryable || retry >= options.connectRetries) {
      *failure = std::move(attempt.failure);
      if (retry > 0) {
        failure->message += " (" + std::to_string(retry + 1) + " attempts with " +
                            std::to_string(paused) + " ms of pauses between them)";
      }
      return -1;
    }
    const uint32_t ms = RetryPauseMs(retry + 1);
    pause(ms);
    paused += ms;
  }
}

}  // namespace detail

std::unique_ptr<TcpPort> TcpPort::Connect(const TcpOptions& options, PortError* error) {
  PortError ignored;
  // The code below can fill in a failure without asking each time whether the caller wants it.
  PortError& failure = error != nullptr ? *error : ignored;
  failure = PortError{};
  const std::string where = options.host + ":" + std::to_string(options.port);
  if (options.host.empty() || options.port == 0) {
    failure = PlainError(PALVEX_PORT_INVALID_ARGUMENT, "no host or port 0 in " + where);
    return nullptr;
  }
  if (options.connectRetries > kMostConnectRetries) {
    failure = PlainError(PALVEX_PORT_INVALID_ARGUMENT,
                         "at most " + std::to_string(kMostConnectRetries) + " connect retries");
    return nullptr;
  }
  const int fd = detail::ConnectWithRetries(options, &failure, [](uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  });
  if (fd < 0) return nullptr;
  // Done once, on the connection that is kept, and before the core starts to use it.
  Tune(fd, options.keepAlive);
  auto core = std::make_unique<detail::StreamCore>(fd, detail::StreamCore::Kind::Socket,
                                                   options.quietGapMs);
  return std::unique_ptr<TcpPort>(new TcpPort(std::move(core)));
}

}  // namespace palvex::ports
