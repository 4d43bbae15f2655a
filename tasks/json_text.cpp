#include "tasks/json_text.h"

#include <picojson.h>

#include <cstdint>
#include <vector>

#include "palvex/json_parser.h"

namespace palvex::tasks {

std::string JsonString(const std::string& text) { return picojson::value(text).serialize(); }

std::string FormatJson(const std::string& text, bool pretty) {
  picojson::value value;
  if (!picojson::parse(value, text).empty()) return text;
  std::string formatted = value.serialize(pretty);
  while (!formatted.empty() && formatted.back() == '\n') formatted.pop_back();
  return formatted;
}

std::optional<std::string> JsonAt(const std::string& documentText, const std::string& path) {
  picojson::value root;
  if (!picojson::parse(root, documentText).empty()) return std::nullopt;
  const picojson::value* at = &root;
  size_t begin = 0;
  while (begin < path.size()) {
    size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    if (!at->is<picojson::object>()) return std::nullopt;
    const auto& members = at->get<picojson::object>();
    const auto member = members.find(path.substr(begin, end - begin));
    if (member == members.end()) return std::nullopt;
    at = &member->second;
    begin = end + 1;
  }
  return at->serialize();
}

Outcome DocumentText(IJSONParser* document, const std::string& doing, std::string* text) {
  uint32_t needed = 0;
  int32_t result = document->Serialize(nullptr, 0, &needed);
  if (result == PALVEX_ERROR_NO_DATA) {
    *text = "{}";
    return {};
  }
  if (result != PALVEX_ERROR_BUFFER_TOO_SMALL) return Outcome::OfCall(result, "Serialize", doing);
  std::vector<uint8_t> bytes(needed);
  result = document->Serialize(bytes.data(), needed, &needed);
  if (result != PALVEX_SUCCESS) return Outcome::OfCall(result, "Serialize", doing);
  text->assign(bytes.begin(), bytes.begin() + needed);
  return {};
}

}  // namespace palvex::tasks
