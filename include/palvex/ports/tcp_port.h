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

/// Where and how TcpPort::Connect() connects.
struct TcpOptions : StreamOptions {
  std::string host;                  ///< name, IPv4 or IPv6 address (without brackets)
  uint16_t port = 9100;              ///< the printer's data port
  uint32_t connectTimeoutMs = 3000;  ///< for each address the name resolves to
  bool keepAlive = true;             ///< probes after 10 s idle, every 5 s, 3 unanswered: lost
};

/// A network printer's data port over TCP (default port 9100): connect time-out,
/// TCP_NODELAY (commands go out at once) and keep-alive (a vanished printer is noticed).
/// Answer completion and the error table: @ref palvex_ports_stream.
class PALVEX_PORTS_API TcpPort final : public StreamPort {
 public:
  /// Connects to the first address of `options.host` that answers.
  /// @param[in] options the host, port and time-outs.
  /// @param[out] error when given, why the connection failed (cleared first).
  /// @return the connected port; null on failure.
  static std::unique_ptr<TcpPort> Connect(const TcpOptions& options, PortError* error);

 private:
  using StreamPort::StreamPort;
};

/// @}

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_TCP_PORT_H
