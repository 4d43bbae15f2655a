#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>

#include "palvex/ports/port_open.h"
#include "ports/port_uri.h"

namespace palvex::ports {
namespace {

// A numeric host as the connect reads it (getaddrinfo, which takes the inet_aton forms
// such as 010.0.0.1 for 8.0.0.1), in the one form inet_ntop writes; "" for a name. No
// look-up is made: AI_NUMERICHOST refuses names.
std::string NumericHost(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return "";
  char text[INET6_ADDRSTRLEN] = {};
  std::string key;
  if (found->ai_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    if (inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr) key = text;
  } else if (found->ai_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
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

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The path without repeated "/" and without "." parts; ".." is kept (it depends on links).
std::string PlainPath(const std::string& path) {
  std::string out;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string part = path.substr(at, end - at);
    if (end < path.size() && at == 0 && part.empty()) out = "/";
    if (!part.empty() && part != ".") {
      if (!out.empty() && out.back() != '/') out += '/';
      out += part;
    }
    at = end + 1;
  }
  return out.empty() ? path : out;
}

}  // namespace

std::string PrinterKeyOfAddress(const std::string& uri, std::string* error) {
  std::string words;
  const std::optional<PortAddress> address = ParsePortAddress(uri, &words);
  if (error != nullptr) *error = words;
  if (!address) return "";
  switch (address->kind) {
    case PortAddress::Kind::Sim: return "sim";
    case PortAddress::Kind::Tcp: {
      std::string host = NumericHost(address->tcp.host);
      if (host.empty()) host = LowerCase(address->tcp.host);
      return "tcp://" + host + ":" + std::to_string(address->tcp.port);
    }
    case PortAddress::Kind::Serial: return "device:" + PlainPath(address->serial.device);
    case PortAddress::Kind::File: return "device:" + PlainPath(address->file.path);
  }
  return "";
}

}  // namespace palvex::ports
