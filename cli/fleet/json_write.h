// JSON text for the report lines: strings escaped only where JSON requires (a "/" stays
// as it is, so that addresses read plainly), values written compactly.
#ifndef PALVEX_CLI_FLEET_JSON_WRITE_H
#define PALVEX_CLI_FLEET_JSON_WRITE_H

#include <string>

namespace picojson {
class value;
}

namespace palvex::fleet {

/// `text` as a JSON string, quotes included. Bytes of 0x80 and above pass unchanged.
std::string JsonString(const std::string& text);

/// `value` as compact JSON text, members in picojson's (sorted) order.
std::string JsonText(const picojson::value& value);

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_JSON_WRITE_H
