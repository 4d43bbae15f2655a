#include "cli/serve/request_handling.h"

#include <string>

#include "cli/serve/connection_stream.h"
#include "cli/serve/json_answers.h"
#include "cli/serve/request_framing.h"

namespace palvex::serve {
namespace {

// The framing refusal, handed to the routing in a request header that only Serve sets (a
// client's own is removed first).
constexpr const char* kFramingRefusal = "X-Palvex-Framing-Refusal";

}  // namespace

void RequestHandling::Serve(SocketId socket, ConnectionGuard::Slot& slot, const ServeLimits& limits,
                            uint64_t maxBody, const std::atomic<bool>& stopping) {
  ConnectionStream stream(socket, slot, limits, stopping);
  for (size_t left = limits.requestsPerConnection; left > 0; --left) {
    if (!stream.WaitForRequest()) return;
    stream.BeginHeaders();
    RequestFraming framing;
    bool closed = false;
    const bool answered =
        process_request(stream, left == 1, closed, [&](httplib::Request& request) {
          framing = CheckFraming(request.headers, maxBody);
          request.headers.erase(kFramingRefusal);
          if (framing.Refused()) {
            request.set_header(kFramingRefusal,
                               std::to_string(framing.status) + " " + framing.words);
          } else if (!framing.chunked && !request.has_header("Content-Length")) {
            // Without either, a request has no body; the HTTP library would read one
            // until the connection closes.
            request.set_header("Content-Length", "0");
          }
          stream.BeginBody(framing.Refused() ? 0 : maxBody);
        });
    // A body left unread, or one whose end only the chunk framing tells, would be taken
    // for the next request.
    if (!answered || closed || stream.Answered() || framing.Refused() || framing.chunked ||
        stream.BodyTaken() < framing.length) {
      return;
    }
  }
}

bool AnswerFramingRefusal(const httplib::Request& request, httplib::Response& response) {
  if (!request.has_header(kFramingRefusal)) return false;
  const std::string refusal = request.get_header_value(kFramingRefusal);
  response.status = std::stoi(refusal);
  const char* kind = response.status == 413   ? "too-large"
                     : response.status == 415 ? "unsupported"
                                              : "bad-request";
  response.set_content(ServerErrorBody(kind, refusal.substr(refusal.find(' ') + 1)),
                       kJsonContentType);
  return true;
}

}  // namespace palvex::serve
