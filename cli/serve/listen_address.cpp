/*
 * Splits a listen address into host and port and answers questions about the host.
 * ParseListenAddress lets a host through only if it is "localhost" or parses as an IP literal.
 * IsLoopback and IsWildcard parse that text again into bytes, so they judge the address and not
 * its spelling.
 */
#include "cli/serve/listen_address.h"

#include <algorithm>
#include <cstdint>

#include "cli/serve/ip_literal.h"

namespace palvex::serve {
namespace {

bool IsIpv4(const std::string& host) { return ParseIpv4(host); }
bool IsIpv6(const std::string& host) { return ParseIpv6(host); }

}  // namespace

std::string ListenAddress::BindHost() const { return host == "localhost" ? "127.0.0.1" : host; }

bool ListenAddress::IsLoopback() const {
  if (host == "localhost") return true;
  uint8_t bytes[16];
  if (ParseIpv4(host, bytes)) return bytes[0] == 127;
  if (ParseIpv6(host, bytes)) {
    // Fifteen zero bytes and a last 1 are ::1, also when written 0:0:0:0:0:0:0:1.
    return std::all_of(bytes, bytes + 15, [](uint8_t b) { return b == 0; }) && bytes[15] == 1;
  }
  return false;
}

bool ListenAddress::IsWildcard() const {
  uint8_t bytes[16];
  const auto zero = [](uint8_t b) { return b == 0; };
  if (ParseIpv4(host, bytes)) return std::all_of(bytes, bytes + 4, zero);
  if (ParseIpv6(host, bytes)) return std::all_of(bytes, bytes + 16, zero);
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
    // For "[::1]:8080" the bracket closes at index 4: the host is characters 1 to 3 and the port
    // starts at 6.
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    if (!IsIpv6(host)) return refuse("not an IPv6 address in the brackets");
  } else {
    // Split at the last colon: "::1:80" gives the host "::1", which the IPv4 check then refuses,
    // so IPv6 needs its brackets.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return refuse("expected HOST:PORT");
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host != "localhost" && !IsIpv4(host)) {
      return refuse("HOST must be an IPv4 address, [IPv6] or localhost");
    }
  }
  // At most five digits keep std::stoi from throwing; 99999 still fits an int and falls to the
  // range check.
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos) {
    return refuse("PORT must be a number from 0 to 65535");
  }
  const int number = std::stoi(port);
  if (number > 65535) return refuse("PORT must be a number from 0 to 65535");
  return ListenAddress{host, number};
}

}  // namespace palvex::serve
