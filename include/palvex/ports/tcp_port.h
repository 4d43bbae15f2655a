/**
 * @file palvex/ports/tcp_port.h
 * @brief A network printer's data port over TCP.
 */
#ifndef PALVEX_PORTS_TCP_PORT_H
#define PALVEX_PORTS_TCP_PORT_H

#include <cstdint>
#include <memory>
#include <string>

#include "palvex/ports/stream_port.h"

namespace palvex::ports {

/// @addtogroup palvex_ports_stream
/// @{

/// The most connect retries TcpOptions::connectRetries may ask for.
constexpr uint32_t kMostConnectRetries = 10;

/// Where and how TcpPort::Connect() connects.
struct TcpOptions : StreamOptions {
  std::string host;                  ///< name, IPv4 or IPv6 address (without brackets)
  uint16_t port = 9100;              ///< the printer's data port
  uint32_t connectTimeoutMs = 3000;  ///< for each address the name resolves to
  bool keepAlive = true;             ///< probes after 10 s idle, every 5 s, 3 unanswered: lost
  /// Further attempts after a connect that failed in a way that may pass (refused, closed
  /// at once, timed out, host unreachable), 0 to #kMostConnectRetries; the pause before
  /// each is 250 ms, doubled each time up to 2 s (three retries: 1.75 s of pauses).
  uint32_t connectRetries = 0;
};

/// A network printer's data port over TCP (default port 9100): connect time-out,
/// TCP_NODELAY (commands go out at once) and keep-alive (a vanished printer is noticed).
/// Answer completion and the error table: @ref palvex_ports_stream.
///
/// A printer takes one client at a time on its data port. One that already serves another
/// (the shop's till) refuses the connection, or takes it and closes it at once, or takes it
/// and stays silent. Connect() reports the first two as the printer being busy, in the
/// words of PortError::message (status #PALVEX_PORT_UNAVAILABLE): a refusal as "busy with
/// another client, or nothing listens on that port" (the two look alike on the wire), a
/// connection closed within 50 ms of its start without a byte as busy. The third cannot be
/// told from a printer that does not answer: the engine's operations time out.
class PALVEX_PORTS_API TcpPort final : public StreamPort {
 public:
  /// Connects to the first address of `options.host` that answers, trying again
  /// `options.connectRetries` times after a failure that may pass; waits 50 ms after
  /// connecting for the peer closing the connection at once (see above).
  /// @param[in] options the host, port, time-outs and retries (more than
  ///            #kMostConnectRetries: #PALVEX_PORT_INVALID_ARGUMENT).
  /// @param[out] error when given, why the connection failed (cleared first).
  /// @return the connected port; null on failure.
  static std::unique_ptr<TcpPort> Connect(const TcpOptions& options, PortError* error);

 private:
  using StreamPort::StreamPort;
};

/// @}

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_TCP_PORT_H
