/*
 * Runs picojson over the text, then walks on from where the parser stopped, so "{} x" is refused
 * though its first value parsed.
 */
#include "cli/serve/json_body.h"

namespace palvex::serve {

std::string ParseJsonBody(const std::string& text, picojson::value* value) {
  std::string error;
  const auto end = picojson::parse(*value, text.begin(), text.end(), &error);
  if (!error.empty()) return error;
  for (auto at = end; at != text.end(); ++at) {
    if (*at != ' ' && *at != '\t' && *at != '\r' && *at != '\n') {
      return "text after the JSON value";
    }
  }
  return "";
}

}  // namespace palvex::serve
