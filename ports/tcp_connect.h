// Connecting to a network printer: one attempt with the signs of a data port held by
// another client, and the bounded retries with back-off around it. The pause between
// attempts is handed in, so that tests run the back-off without waiting.
#ifndef PALVEX_PORTS_TCP_CONNECT_H
#define PALVEX_PORTS_TCP_CONNECT_H

#include <cstdint>
#include <functional>

#include "palvex/ports/tcp_port.h"

namespace palvex::ports::detail {

/// How long a fresh connection is watched for the peer closing it at once (a printer that
/// takes one client at a time and already serves one).
constexpr uint32_t kSettleMs = 50;

/// The pause before retry `retry` (1 for the first): 250 ms, doubled each time, at most 2 s.
uint32_t RetryPauseMs(uint32_t retry);

/// Connects as TcpPort::Connect() does: up to 1 + options.connectRetries attempts, with
/// `pause(ms)` between them. The connected socket, or -1 with `*failure` saying why.
int ConnectWithRetries(const TcpOptions& options, PortError* failure,
                       const std::function<void(uint32_t ms)>& pause);

}  // namespace palvex::ports::detail

#endif  // PALVEX_PORTS_TCP_CONNECT_H
