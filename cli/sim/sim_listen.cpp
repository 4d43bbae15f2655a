/*
 * Splits a listen address into host and ports and turns it into server options, and writes such an
 * address back as text. A single port keeps the caller's printer count; a range sets the count
 * itself.
 */
#include "cli/sim/sim_listen.h"

namespace palvex::cli {
namespace {

std::optional<uint16_t> PortNumber(const std::string& text, std::string* error) {
  // Five digits at most, checked first, keep stoul from throwing; \"70000\" passes that test and
  // fails the 65535 one.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos || std::stoul(text) > 65535) {
    *error = "--listen: no port number: \"" + text + "\"";
    return std::nullopt;
  }
  return static_cast<uint16_t>(std::stoul(text));
}

}  // namespace

std::optional<sim::SimServerOptions> ParseSimListen(const std::string& text, size_t printers,
                                                    size_t mostPrinters, std::string* error) {
  // The last colon separates the port, since an IPv6 host has colons of its own: \"[::1]:9100\"
  // gives \"[::1]\" and \"9100\".
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    *error = "--listen wants HOST:PORT, got \"" + text + "\"";
    return std::nullopt;
  }
  sim::SimServerOptions options;
  options.host = text.substr(0, colon);
  if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']') {
    options.host = options.host.substr(1, options.host.size() - 2);
  }
  const std::string ports = text.substr(colon + 1);
  const size_t dash = ports.find('-');
  const auto first = PortNumber(ports.substr(0, dash), error);
  if (!first) return std::nullopt;
  options.port = *first;
  options.printers = printers;
  if (dash == std::string::npos) return options;

  const auto last = PortNumber(ports.substr(dash + 1), error);
  if (!last) return std::nullopt;
  // A range cannot start at 0, which asks for free ports rather than numbered ones. The order test
  // comes before the subtraction, so the count cannot wrap.
  if (*first == 0 || *last < *first || *last - *first + 1u > mostPrinters) {
    *error = "--listen: FIRST-LAST wants 0 < FIRST <= LAST and at most " +
             std::to_string(mostPrinters) + " ports, got \"" + ports + "\"";
    return std::nullopt;
  }
  if (printers != 1) {
    *error = "--printers and a port range FIRST-LAST exclude each other";
    return std::nullopt;
  }
  // Both ends count: 9100-9109 makes 10 printers.
  options.printers = *last - *first + 1u;
  return options;
}

std::string ListenText(const std::string& host, uint16_t port) {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace palvex::cli
