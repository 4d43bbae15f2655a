/*
 * Gets JSON text out of an engine document and reworks it with picojson. DocumentText yields the
 * text that FormatJson lays out for printing and JsonAt searches.
 */
#include "cli/json_text.h"

#include <picojson.h>

#include <cstdint>
#include <vector>

#include "cli/support/failure.h"
#include "palvex/json_parser.h"

namespace palvex::cli {

std::string DocumentText(IJSONParser* document, const std::string& doing) {
  uint32_t needed = 0;
  int32_t result = document->Serialize(nullptr, 0, &needed);
  if (result == PALVEX_ERROR_NO_DATA) return "{}";
  // The first call has no buffer and asks for the size, so "too small" is the expected answer here
  // and other codes go to Check.
  if (result != PALVEX_ERROR_BUFFER_TOO_SMALL) Check(result, doing);
  std::vector<uint8_t> text(needed);
  result = document->Serialize(text.data(), needed, &needed);
  Check(result, doing);
  return std::string(text.begin(), text.begin() + needed);
}

std::string FormatJson(const std::string& text, bool pretty) {
  picojson::value value;
  const std::string error = picojson::parse(value, text);
  if (!error.empty()) return text;
  std::string formatted = value.serialize(pretty);
  while (!formatted.empty() && formatted.back() == '\n') formatted.pop_back();
  return formatted;
}

std::optional<std::string> JsonAt(const std::string& documentText, const std::string& path) {
  picojson::value root;
  if (!picojson::parse(root, documentText).empty()) return std::nullopt;
  const picojson::value* at = &root;
  size_t begin = 0;
  // Each round goes one member deeper: "Setting/Density" looks up "Setting" in the root, then
  // "Density" in what it found. An empty path skips the loop and gives the whole document.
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

}  // namespace palvex::cli
