// What `palvex discover --scan` looks at: only the addresses the user names. A CIDR block
// (192.0.2.0/24: its hosts, without the network and broadcast addresses for blocks of 4
// and more), an IPv4 range (192.0.2.10-20, or 192.0.2.10-192.0.2.40), or a host (a name,
// an IPv4 or IPv6 address), several in one text separated by commas; each on every TCP port
// given. The count is taken before any address is made, so that a block too large is
// refused without being expanded.
#ifndef PALVEX_CLI_STATUS_SCAN_RANGE_H
#define PALVEX_CLI_STATUS_SCAN_RANGE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace palvex::status {

/// "9100", "9100-9103", "9100,9200": the ports, each once, in order; nothing with the
/// reason in `*error` for a port outside 1 to 65535 or another text.
std::optional<std::vector<uint16_t>> ParseTcpPorts(const std::string& text, std::string* error);

/// The tcp:// address of every host of `ranges` on every port, each once, hosts in the
/// order named, each host's ports in the order given. Nothing with the reason in `*error`
/// for a text of no known form, or when they come to more than `maxAddresses` (the count
/// and the option that allows it named).
std::optional<std::vector<std::string>> ExpandScan(const std::vector<std::string>& ranges,
                                                   const std::vector<uint16_t>& ports,
                                                   size_t maxAddresses, std::string* error);

}  // namespace palvex::status

#endif  // PALVEX_CLI_STATUS_SCAN_RANGE_H
