// Where the web server listens: "HOST:PORT" as the user gives it with --listen.
#ifndef PALVEX_CLI_SERVE_LISTEN_ADDRESS_H
#define PALVEX_CLI_SERVE_LISTEN_ADDRESS_H

#include <optional>
#include <string>

namespace palvex::serve {

struct ListenAddress {
  std::string host;  ///< as given, without brackets: "127.0.0.1", "::1", "localhost", "0.0.0.0"
  int port = 0;      ///< 0: any free port

  /// The address to bind: "localhost" becomes "127.0.0.1".
  std::string BindHost() const;
  /// A loopback address (127.0.0.0/8, ::1, localhost): only this machine can connect.
  bool IsLoopback() const;
  /// Every address of the machine (0.0.0.0, ::).
  bool IsWildcard() const;
  /// The host as it stands in a URL or a Host header: IPv6 in brackets.
  std::string UrlHost() const;
};

/// Parses "HOST:PORT" ("127.0.0.1:8080", "[::1]:8080", "localhost:0", "0.0.0.0:8080").
/// HOST is an IPv4 or IPv6 address or "localhost" (names are not resolved, so that what
/// is checked is what is bound); PORT 0 to 65535. Nothing on a malformed address, with
/// the reason in `error`.
std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_LISTEN_ADDRESS_H
