#include "cli/serve/ip_literal.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "cli/serve/server_socket.h"

namespace palvex::serve {

// Windows documents its address functions for use after WSAStartup; these parse before any
// socket exists (options, access rules), so each holds the socket layer for its call.

bool ParseIpv4(const std::string& text, uint8_t* bytes) {
  SocketSystem winsock;
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
  if (bytes) std::memcpy(bytes, &address, sizeof address);
  return true;
}

bool ParseIpv6(const std::string& text, uint8_t* bytes) {
  SocketSystem winsock;
  in6_addr address{};
  if (inet_pton(AF_INET6, text.c_str(), &address) != 1) return false;
  if (bytes) std::memcpy(bytes, &address, sizeof address);
  return true;
}

}  // namespace palvex::serve
