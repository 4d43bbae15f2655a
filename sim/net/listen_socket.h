// A listening TCP socket on HOST:PORT (port 0: a free one), non-blocking.
#ifndef PALVEX_SIM_NET_LISTEN_SOCKET_H
#define PALVEX_SIM_NET_LISTEN_SOCKET_H

#include <cstdint>
#include <string>

namespace palvex::sim {

/// The socket (>= 0) with the port it got in `*boundPort`, or -1 with words in `*error`.
int ListenOn(const std::string& host, uint16_t port, uint16_t* boundPort, std::string* error);

}  // namespace palvex::sim

#endif  // PALVEX_SIM_NET_LISTEN_SOCKET_H
