/*
 * Decides from the headers alone whether a request's body can be read, and how. The checks run in
 * order and the first failure becomes the refusal; ParseLength reads the one length left after
 * repeats are ruled out.
 */
#include "cli/serve/request_framing.h"

#include <strings.h>

#include <string>
#include <utility>

namespace palvex::serve {
namespace {

RequestFraming Refusal(int status, std::string words) {
  RequestFraming framing;
  framing.status = status;
  framing.words = std::move(words);
  return framing;
}

// Digits alone, at most 19 of them (within uint64_t): "1, 1", "+1", " 1" and "0x1" are not.
bool ParseLength(const std::string& text, uint64_t* length) {
  // The largest 19-digit number, 9999999999999999999, is below 2^64, so stoull cannot overflow and
  // throw.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != text.npos) {
    return false;
  }
  *length = std::stoull(text);
  return true;
}

}  // namespace

RequestFraming CheckFraming(const httplib::Headers& headers, uint64_t maxBody) {
  const size_t lengths = headers.count("Content-Length");
  const size_t codings = headers.count("Transfer-Encoding");
  if (lengths > 1) return Refusal(400, "the request has more than one Content-Length");
  if (lengths && codings)
    return Refusal(400, "the request has a Content-Length and a Transfer-Encoding");
  RequestFraming framing;
  if (codings) {
    // strcasecmp gives 0 for equal texts, so "Chunked" passes while "gzip, chunked" is refused.
    if (codings > 1 || strcasecmp(headers.find("Transfer-Encoding")->second.c_str(), "chunked")) {
      return Refusal(501, "the only transfer coding taken is chunked");
    }
    framing.chunked = true;
  }
  if (lengths && !ParseLength(headers.find("Content-Length")->second, &framing.length)) {
    return Refusal(400, "the Content-Length is not one number");
  }
  for (auto [at, end] = headers.equal_range("Content-Encoding"); at != end; ++at) {
    if (strcasecmp(at->second.c_str(), "identity")) {
      return Refusal(415, "compressed request bodies are not taken; send the bytes as they are");
    }
  }
  // A length equal to `maxBody` passes. A chunked request has length 0 here, so its size has to be
  // limited while the body is read.
  if (framing.length > maxBody) {
    return Refusal(413, TooLargeWords(maxBody));
  }
  return framing;
}

std::string TooLargeWords(uint64_t maxBody) {
  return "the request body is larger than the upload limit of " + std::to_string(maxBody) +
         " bytes (palvex serve --max-upload)";
}

}  // namespace palvex::serve
