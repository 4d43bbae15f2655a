// What every system shares of TcpPort: the checks of the options, the retries with their
// back-off, the busy printer that closes a fresh connection at once, and the stream core.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "palvex/ports/tcp_port.h"
#include "ports/os_status.h"
#include "ports/stream_core.h"
#include "ports/tcp_connect.h"

namespace palvex::ports {
namespace detail {
namespace {

// One attempt as the retry loop sees it: a failed connect passes through with its own retryable
// mark, and a connection that the peer drops during the settle time is turned into a retryable
// failure. The watch is never longer than the connect time-out: with 20 ms allowed it lasts 20 ms,
// not 50.
ConnectAttempt ConnectOnce(const TcpOptions& options, const std::string& where) {
  ConnectAttempt attempt = ConnectToHost(options, where);
  if (attempt.socket < 0) return attempt;
  if (ClosedAtOnce(attempt.socket, std::min(kSettleMs, options.connectTimeoutMs))) {
    CloseSocket(attempt.socket);
    // The socket is already closed here, so -1 must replace it, or the caller would take the dead
    // handle for a success.
    attempt.socket = -1;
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

std::string RefusedMeaning() {
  return ": the printer's host answers but its data port takes no connection: the printer "
         "is busy with another client (such as the shop's till), or nothing listens on that "
         "port";
}

std::string TimedOutMeaning(uint32_t timeoutMs) {
  return ": no answer within " + std::to_string(timeoutMs) +
         " ms (the printer is switched off or out of reach)";
}

// Counts from 1; a retry of 0 would wrap the shift count. Retries 1, 2, 3 and 4 give 250, 500,
// 1000 and 2000 ms. From 5 on the shift stays at 3, which keeps it in range however high the count
// goes.
uint32_t RetryPauseMs(uint32_t retry) {
  const uint32_t doublings = retry > 4 ? 3 : retry - 1;
  return std::min<uint32_t>(250u << doublings, 2000u);
}

intptr_t ConnectWithRetries(const TcpOptions& options, PortError* failure,
                            const std::function<void(uint32_t ms)>& pause) {
  const std::string where = options.host + ":" + std::to_string(options.port);
  uint32_t paused = 0;
  for (uint32_t retry = 0;; ++retry) {
    ConnectAttempt attempt = ConnectOnce(options, where);
    if (attempt.socket >= 0) return attempt.socket;
    // `retry` is the number of retries already made, so connectRetries 0 still makes one attempt.
    // `*failure` is written only on giving up: failures that a later attempt makes good leave no
    // trace.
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
  PortError& failure = error != nullptr ? *error : ignored;
  // Cleared first, so that after a success the caller's error holds nothing from an earlier call.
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
  // Held until the stream core holds the socket itself.
  const std::shared_ptr<void> sockets = detail::HoldSockets();
  const intptr_t socket = detail::ConnectWithRetries(options, &failure, [](uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  });
  if (socket < 0) return nullptr;
  detail::TuneSocket(socket, options.keepAlive);
  // The core takes the socket over here; until this line nothing else would close it.
  auto core = std::make_unique<detail::StreamCore>(socket, detail::StreamCore::Kind::Socket,
                                                   options.quietGapMs);
  return std::unique_ptr<TcpPort>(new TcpPort(std::move(core)));
}

}  // namespace palvex::ports
