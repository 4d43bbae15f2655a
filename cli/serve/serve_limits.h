// How long and how many: the bounds the web server of palvex serve keeps on its clients,
// so that slow, idle or many connections cannot keep the page from answering.
#ifndef PALVEX_CLI_SERVE_SERVE_LIMITS_H
#define PALVEX_CLI_SERVE_SERVE_LIMITS_H

#include <chrono>
#include <cstddef>

namespace palvex::serve {

struct ServeLimits {
  /// A request's line and headers, from its first byte to the blank line.
  std::chrono::milliseconds headerTime{10000};
  /// A request's body, from the end of its headers to its last byte.
  std::chrono::milliseconds bodyTime{60000};
  /// A kept-alive connection waiting for its next request.
  std::chrono::milliseconds idleTime{5000};
  /// An answer the client does not take: the longest a send may stall.
  std::chrono::milliseconds sendTime{10000};
  /// A request's line and headers together, in bytes.
  size_t maxHeaderBytes = 64 * 1024;
  /// Open connections in all; each has a thread of its own while it is open.
  size_t maxConnections = 512;
  /// Open connections from one client address.
  size_t maxPerAddress = 256;
  /// Requests on one kept-alive connection before it is closed.
  size_t requestsPerConnection = 100;
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_SERVE_LIMITS_H
