// Where `palvex sim` listens: HOST:PORT (with --printers, PORT, PORT+1, ...) or
// HOST:FIRST-LAST, a printer on each port of the range.
#ifndef PALVEX_CLI_SIM_SIM_LISTEN_H
#define PALVEX_CLI_SIM_SIM_LISTEN_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sim/net/sim_server.h"

namespace palvex::cli {

/// The server's host, first port and number of printers from `text` (HOST an IPv6
/// address in brackets when it holds colons; port 0: free ones) and `printers` (--printers,
/// which a range excludes; a range holds at most `mostPrinters` ports). Nothing on a bad
/// text, with the reason in `*error`.
std::optional<sim::SimServerOptions> ParseSimListen(const std::string& text, size_t printers,
                                                    size_t mostPrinters, std::string* error);

/// HOST:PORT as a client writes it, an IPv6 host in brackets.
std::string ListenText(const std::string& host, uint16_t port);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SIM_SIM_LISTEN_H
