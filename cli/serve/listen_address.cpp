#include "cli/serve/listen_address.h"

#include <arpa/inet.h>

#include <cstring>

namespace palvex::serve {
namespace {

bool IsIpv4(const std::string& host) {
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool IsIpv6(const std::string& host) {
  in6_addr address{};
  return inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

}  // namespace

std::string ListenAddress::BindHost() const { return host == "localhost" ? "127.0.0.1" : host; }

bool ListenAddress::IsLoopback() const {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    static const in6_addr kLoopback = IN6ADDR_LOOPBACK_INIT;
    return std::memcmp(&v6, &kLoopback, sizeof v6) == 0;
  }
  return false;
}

bool ListenAddress::IsWildcard() const {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return v4.s_addr == 0;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    static const in6_addr kAny = IN6ADDR_ANY_INIT;
    return std::memcmp(&v6, &kAny, sizeof v6) == 0;
  }
  return false;
}

std::string ListenAddress::UrlHost() const { return IsIpv6(host) ? "[" + host + "]" : host; }

std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error) {
  auto refuse = [error, &text](const std::string& why) -> std::optional<ListenAddress> {
    if (error) *error = "listen address \"" + text + "\": " + why;
    return std::nullopt;
  };
  std::string host;
  std::string port;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return refuse("expected [IPV6]:PORT");
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    if (!IsIpv6(host)) return refuse("not an IPv6 address in the brackets");
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return refuse("expected HOST:PORT");
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host != "localhost" && !IsIpv4(host)) {
      return refuse("HOST must be an IPv4 address, [IPv6] or localhost");
    }
  }
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos) {
    return refuse("PORT must be a number from 0 to 65535");
  }
  const int number = std::stoi(port);
  if (number > 65535) return refuse("PORT must be a number from 0 to 65535");
  return ListenAddress{host, number};
}

}  // namespace palvex::serve
