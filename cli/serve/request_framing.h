// How a request's body is framed, checked strictly once its headers have arrived: one
// Content-Length of digits alone or chunked transfer coding (never both), no content
// coding, no length beyond the upload limit. A request framed any other way could be read
// differently by another reader on its path, or would bypass the upload limit.
#ifndef PALVEX_CLI_SERVE_REQUEST_FRAMING_H
#define PALVEX_CLI_SERVE_REQUEST_FRAMING_H

#include <httplib.h>

#include <cstdint>
#include <string>

namespace palvex::serve {

struct RequestFraming {
  bool chunked = false;
  uint64_t length = 0;  ///< Content-Length; 0 without one
  /// The refusal: an HTTP status with its words; 0 when the framing is sound.
  int status = 0;
  std::string words;
  bool Refused() const { return status != 0; }
};

/// The framing of a request with `headers`; a body may hold up to `maxBody`
/// bytes. Refusals: 400 (a malformed, repeated or contradictory length), 413 (a length
/// beyond `maxBody`), 415 (a content coding other than identity), 501 (a transfer coding
/// other than chunked). Without a length and not chunked, a request has no body.
RequestFraming CheckFraming(const httplib::Headers& headers, uint64_t maxBody);

/// The words of a 413: the limit of `maxBody` bytes and the option that sets it.
std::string TooLargeWords(uint64_t maxBody);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_REQUEST_FRAMING_H
