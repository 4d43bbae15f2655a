// Connecting to a network printer: one attempt with the signs of a data port held by
// another client, and the bounded retries with back-off around it. The pause between
// attempts is handed in, so that tests run the back-off without waiting. The socket calls
// are the system's (posix/tcp_socket.cpp, win32/tcp_socket.cpp); the rest is shared.
#ifndef PALVEX_PORTS_TCP_CONNECT_H
#define PALVEX_PORTS_TCP_CONNECT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "palvex/ports/tcp_port.h"

namespace palvex::ports::detail {

/// How long a fresh connection is watched for the peer closing it at once (a printer that
/// takes one client at a time and already serves one).
constexpr uint32_t kSettleMs = 50;

/// The pause before retry `retry` (1 for the first): 250 ms, doubled each time, at most 2 s.
uint32_t RetryPauseMs(uint32_t retry);

/// Connects as TcpPort::Connect() does: up to 1 + options.connectRetries attempts, with
/// `pause(ms)` between them. The connected socket, or -1 with `*failure` saying why.
intptr_t ConnectWithRetries(const TcpOptions& options, PortError* failure,
                            const std::function<void(uint32_t ms)>& pause);

/// One connect to the first address of the host that answers (the system's part).
struct ConnectAttempt {
  intptr_t socket = -1;
  PortError failure;
  bool retryable = false;  ///< another attempt may fare better
};
ConnectAttempt ConnectToHost(const TcpOptions& options, const std::string& where);

/// True when the peer closed (or reset) the fresh connection within `ms` without sending
/// a byte: a printer that serves one client at a time and already has one does this.
bool ClosedAtOnce(intptr_t socket, uint32_t ms);
/// TCP_NODELAY, and keep-alive (first probe after 10 s idle, then every 5 s; 3 unanswered
/// mean lost) when `keepAlive`.
void TuneSocket(intptr_t socket, bool keepAlive);
void CloseSocket(intptr_t socket);
/// Keeps the system's sockets usable while held (Winsock between its start-up and its
/// clean-up, which closes every socket of the process when the last user ends); null where
/// nothing needs holding.
std::shared_ptr<void> HoldSockets();

/// Words after the system's own for a refused connect and for one that timed out.
std::string RefusedMeaning();
std::string TimedOutMeaning(uint32_t timeoutMs);

}  // namespace palvex::ports::detail

#endif  // PALVEX_PORTS_TCP_CONNECT_H
