// IP addresses written as text, parsed by the system's own parser (inet_pton), in a file
// per system.
#ifndef PALVEX_CLI_SERVE_IP_LITERAL_H
#define PALVEX_CLI_SERVE_IP_LITERAL_H

#include <cstdint>
#include <string>

namespace palvex::serve {

/// True when `text` is an IPv4 address in dotted form; its four bytes, in network order,
/// in `bytes` when given.
bool ParseIpv4(const std::string& text, uint8_t* bytes = nullptr);
/// True when `text` is an IPv6 address (without brackets); its 16 bytes in `bytes` when
/// given.
bool ParseIpv6(const std::string& text, uint8_t* bytes = nullptr);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_IP_LITERAL_H
