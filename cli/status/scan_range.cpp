#include "cli/status/scan_range.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <set>

namespace palvex::status {
namespace {

// A host range of IPv4 addresses, as numbers, first to last.
struct Span {
  uint32_t first = 0;
  uint32_t last = 0;
  std::string host;  // a single host of another kind (a name, an IPv6 address)
  // Widened to 64 bits before the arithmetic: the span 0 to 0xFFFFFFFF holds 2^32 addresses, which
  // 32 bits would turn into 0.
  uint64_t Count() const { return host.empty() ? uint64_t{last} - first + 1 : 1; }
};

// Gives host byte order, so that masking, comparing and counting up work on the plain number.
std::optional<uint32_t> Ipv4(const std::string& text) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

std::string Ipv4Text(uint32_t value) {
  in_addr address{};
  address.s_addr = htonl(value);
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

std::optional<uint32_t> Number(const std::string& text, uint32_t most) {
  // Five digits suffice for 65535 and keep stoul from throwing on size; the digit test rules out
  // signs and blanks, which stoul would accept.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long value = std::stoul(text);
  if (value > most) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Empty items are kept, not skipped, so that the callers can refuse "a,,b" or an empty text.
std::vector<std::string> Items(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    const size_t begin = item.find_first_not_of(" \t");
    const size_t end = item.find_last_not_of(" \t");
    items.push_back(begin == std::string::npos ? "" : item.substr(begin, end - begin + 1));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

std::optional<Span> Block(const std::string& item, std::string* error) {
  const size_t slash = item.find('/');
  const auto base = Ipv4(item.substr(0, slash));
  const auto bits = Number(item.substr(slash + 1), 32);
  if (!base || !bits) {
    *error = item + ": not an IPv4 block (ADDRESS/BITS, BITS 0 to 32)";
    return std::nullopt;
  }
  const uint32_t mask = *bits == 0 ? 0 : ~uint32_t{0} << (32 - *bits);
  Span span{*base & mask, (*base & mask) | ~mask, ""};
  // A block of 4 or more: its first and last addresses name the network and broadcast.
  if (*bits <= 30) {
    ++span.first;
    --span.last;
  }
  return span;
}

std::optional<Span> Range(const std::string& item, std::string* error) {
  const size_t dash = item.find('-');
  const auto first = Ipv4(item.substr(0, dash));
  const std::string end = item.substr(dash + 1);
  std::optional<uint32_t> last = Ipv4(end);
  if (first && !last) {
    if (const auto octet = Number(end, 255)) last = (*first & 0xFFFFFF00u) | *octet;
  }
  if (!first || !last || *last < *first) {
    *error = item +
             ": not an IPv4 range (FIRST-LAST, LAST an address or the last number, not "
             "below FIRST)";
    return std::nullopt;
  }
  return Span{*first, *last, ""};
}

std::optional<Span> SpanOf(const std::string& item, std::string* error) {
  if (item.empty()) {
    *error = "an empty address in the scan";
    return std::nullopt;
  }
  if (item.find('/') != std::string::npos) return Block(item, error);
  // An IPv4 range; a name may hold "-" too, so only an address before it makes one.
  const size_t dash = item.find('-');
  if (dash != std::string::npos && Ipv4(item.substr(0, dash))) return Range(item, error);
  // An IPv6 address may come in brackets, as in a port address.
  const bool bracketed = item.size() > 2 && item.front() == '[' && item.back() == ']';
  const std::string host = bracketed ? item.substr(1, item.size() - 2) : item;
  // These characters would give the built address another meaning, such as "?" starting its
  // parameters.
  if (host.find_first_of(" \t[]/?#@") != std::string::npos) {
    *error = item + ": not a host";
    return std::nullopt;
  }
  return Span{0, 0, host};
}

std::string Uri(const std::string& host, uint16_t port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return "tcp://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

std::optional<std::vector<uint16_t>> ParseTcpPorts(const std::string& text, std::string* error) {
  std::vector<uint16_t> ports;
  std::set<uint16_t> seen;
  for (const std::string& item : Items(text)) {
    const size_t dash = item.find('-');
    const auto first = Number(item.substr(0, dash), 65535);
    const auto last = dash == std::string::npos ? first : Number(item.substr(dash + 1), 65535);
    if (!first || !last || *first == 0 || *last < *first) {
      *error = "--tcp-port: " + item + " is not a port (1 to 65535) or a range FIRST-LAST";
      return std::nullopt;
    }
    // Counts in 32 bits: a 16-bit counter would wrap from 65535 to 0 and never end a range that
    // reaches it.
    for (uint32_t port = *first; port <= *last; ++port) {
      if (seen.insert(static_cast<uint16_t>(port)).second) {
        ports.push_back(static_cast<uint16_t>(port));
      }
    }
  }
  return ports;
}

std::optional<std::vector<std::string>> ExpandScan(const std::vector<std::string>& ranges,
                                                   const std::vector<uint16_t>& ports,
                                                   size_t maxAddresses, std::string* error) {
  std::vector<Span> spans;
  uint64_t hosts = 0;
  for (const std::string& range : ranges) {
    for (const std::string& item : Items(range)) {
      auto span = SpanOf(item, error);
      if (!span) return std::nullopt;
      hosts += span->Count();
      spans.push_back(*span);
    }
  }
  // Repeats count here, since they are dropped only later: one host named twice on 2 ports counts
  // as 4 but yields 2 addresses.
  const uint64_t count = hosts * ports.size();
  if (count > maxAddresses) {
    *error = "the scan names " + std::to_string(count) + " addresses (" + std::to_string(hosts) +
             " hosts on " + std::to_string(ports.size()) + " ports), more than " +
             std::to_string(maxAddresses) + ": check the range, or allow them with --max-hosts " +
             std::to_string(count);
    return std::nullopt;
  }
  std::vector<std::string> uris;
  std::set<std::string> seen;
  // Compares hosts as text. A lone IPv4 address and the same one from a span share the dotted form
  // and merge; a name and the address it resolves to stay apart.
  auto add = [&](const std::string& host) {
    if (!seen.insert(host).second) return;
    for (uint16_t port : ports) uris.push_back(Uri(host, port));
  };
  for (const Span& span : spans) {
    if (!span.host.empty()) {
      add(span.host);
      continue;
    }
    for (uint64_t value = span.first; value <= span.last; ++value) {
      add(Ipv4Text(static_cast<uint32_t>(value)));
    }
  }
  return uris;
}

}  // namespace palvex::status
