#include "cli/serve/json_answers.h"

#include <picojson.h>

namespace palvex::serve {

int HttpStatusFor(const Outcome& outcome) {
  if (outcome.notRun) return 503;
  switch (outcome.result) {
    case PALVEX_SUCCESS:
      return 200;
    case PALVEX_ERROR_INVALID_ARGUMENT:
    case PALVEX_ERROR_UNSUPPORTED:
    case PALVEX_ERROR_BUFFER_TOO_SMALL:
      return 400;
    case PALVEX_ERROR_NOT_FOUND:
      return 404;
    case PALVEX_ERROR_WRITE_REFUSED:
    case PALVEX_ERROR_MODE_REFUSED:
      return 409;
    case PALVEX_ERROR_TIMEOUT:
      return 504;
    default:
      return 502;
  }
}

std::string JsonString(const std::string& text) { return picojson::value(text).serialize(); }

std::string OutcomeBody(const std::string& operation, const Outcome& outcome, const std::string& extra) {
  std::string body = "{\"operation\":" + JsonString(operation);
  if (outcome.notRun) {
    body += ",\"result\":null,\"words\":" + JsonString(outcome.message) + ",\"error\":\"not-run\"";
  } else {
    body += ",\"result\":" + std::to_string(outcome.result) +
            ",\"words\":" + JsonString(palvex_result_text(outcome.result));
    if (!outcome.Ok()) {
      body += ",\"step\":" + JsonString(outcome.step) + ",\"message\":" + JsonString(outcome.message);
    }
  }
  body += ",\"ms\":" + std::to_string(outcome.ms);
  if (outcome.Ok() && !outcome.notRun && !extra.empty()) body += "," + extra;
  return body + "}";
}

std::string ServerErrorBody(const std::string& error, const std::string& words) {
  return "{\"result\":null,\"words\":" + JsonString(words) + ",\"error\":" + JsonString(error) + "}";
}

std::string StatusMember(size_t index, const ServedPrinter::Status& status) {
  std::string body = "{\"printer\":" + std::to_string(index) + ",\"uri\":" + JsonString(status.uri);
  body += ",\"running\":" + (status.running ? JsonString(*status.running) : std::string("null"));
  body += ",\"runningMs\":" + std::to_string(status.runningMs);
  body += ",\"waiting\":[";
  for (size_t i = 0; i < status.waiting.size(); ++i) {
    body += (i ? "," : "") + JsonString(status.waiting[i]);
  }
  body += "],\"last\":";
  body += status.last ? OutcomeBody(status.last->operation, status.last->outcome) : "null";
  return body + "}";
}

}  // namespace palvex::serve
