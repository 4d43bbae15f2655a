#include "cli/serve/ip_literal.h"

#include <arpa/inet.h>

#include <cstring>

namespace palvex::serve {

bool ParseIpv4(const std::string& text, uint8_t* bytes) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
  if (bytes) std::memcpy(bytes, &address, sizeof address);
  return true;
}

bool ParseIpv6(const std::string& text, uint8_t* bytes) {
  in6_addr address{};
  if (inet_pton(AF_INET6, text.c_str(), &address) != 1) return false;
  if (bytes) std::memcpy(bytes, &address, sizeof address);
  return true;
}

}  // namespace palvex::serve
