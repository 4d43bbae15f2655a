#include "ports/net_address.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "ports/win32/winsock_session.h"

namespace palvex::ports {

// getaddrinfo takes the inet_aton forms such as 010.0.0.1 for 8.0.0.1 as the connect does;
// AI_NUMERICHOST refuses names, so no look-up is made.
std::string NumericHost(const std::string& host) {
  const detail::WinsockSession session;
  if (session.Error() != 0) return "";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return "";
  char text[INET6_ADDRSTRLEN] = {};
  std::string key;
  if (found->ai_family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(found->ai_addr);
    if (inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr) key = text;
  } else if (found->ai_family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(found->ai_addr);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
      // ::ffff:10.0.0.1 reaches the printer at 10.0.0.1.
      if (inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text) != nullptr) key = text;
    } else if (inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text) != nullptr) {
      key = "[" + std::string(text);
      if (v6->sin6_scope_id != 0) key += "%" + std::to_string(v6->sin6_scope_id);
      key += "]";
    }
  }
  freeaddrinfo(found);
  return key;
}

}  // namespace palvex::ports
