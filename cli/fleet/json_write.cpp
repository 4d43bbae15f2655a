/*
 * Turns text and picojson values into JSON text by recursion: arrays and objects are written here,
 * strings and member names share one escaper, and the other kinds are left to picojson.
 */
#include "cli/fleet/json_write.h"

#include <picojson.h>

#include <cstdio>

namespace palvex::fleet {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string JsonText(const picojson::value& value) {
  if (value.is<std::string>()) return JsonString(value.get<std::string>());
  if (value.is<picojson::array>()) {
    std::string out = "[";
    for (const picojson::value& item : value.get<picojson::array>()) {
      // More than the opening bracket means an item is already there, so a comma is due.
      if (out.size() > 1) out += ",";
      out += JsonText(item);
    }
    return out + "]";
  }
  if (value.is<picojson::object>()) {
    std::string out = "{";
    for (const auto& [key, member] : value.get<picojson::object>()) {
      if (out.size() > 1) out += ",";
      out += JsonString(key) + ":" + JsonText(member);
    }
    return out + "}";
  }
  return value.serialize();  // null, true, false, numbers
}

}  // namespace palvex::fleet
