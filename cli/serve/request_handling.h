// The HTTP library's request handling (routing, handlers, answers) over one connection
// that AcceptFront accepted, read and written through a ConnectionStream and its limits,
// with each request's body framing checked (request_framing.h) once its headers are in.
#ifndef PALVEX_CLI_SERVE_REQUEST_HANDLING_H
#define PALVEX_CLI_SERVE_REQUEST_HANDLING_H

#include <httplib.h>

#include <atomic>
#include <cstdint>

#include "cli/serve/connection_guard.h"
#include "cli/serve/serve_limits.h"
#include "cli/serve/server_socket.h"

namespace palvex::serve {

class RequestHandling : public httplib::Server {
 public:
  /// Answers requests on the connected `socket` (not owned) until the client closes it, a
  /// limit is reached, a request's framing is refused, `slot` is told to end or
  /// `stopping` is set. A body may hold up to `maxBody` bytes.
  void Serve(SocketId socket, ConnectionGuard::Slot& slot, const ServeLimits& limits,
             uint64_t maxBody, const std::atomic<bool>& stopping);
};

/// Answers a request whose framing Serve refused with that refusal; false for any other.
/// For the pre-routing and the 100-continue handlers, before anything else.
bool AnswerFramingRefusal(const httplib::Request& request, httplib::Response& response);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_REQUEST_HANDLING_H
