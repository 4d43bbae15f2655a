// A request body that is one JSON value and nothing more.
#ifndef PALVEX_CLI_SERVE_JSON_BODY_H
#define PALVEX_CLI_SERVE_JSON_BODY_H

#include <picojson.h>

#include <string>

namespace palvex::serve {

/// Parses `text` into `value`: one JSON value, white space around it allowed. Empty on
/// success, else what is wrong (text after the value too, which a lenient parser would
/// ignore and another reader of the same body might not).
std::string ParseJsonBody(const std::string& text, picojson::value* value);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_JSON_BODY_H
