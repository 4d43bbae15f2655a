/*
 * Turns JSON into text and picks values out of it, with picojson doing the parsing and writing.
 * Strings may carry bytes that are not UTF-8, so what the serializer gives passes through
 * ValidUtf8, which walks the bytes with SequenceAt. DocumentText brings an engine document into
 * the same form, and JsonAt returns a member as JSON text that callers parse again to get the bare
 * value.
 */
#include "tasks/json_text.h"

#include <picojson.h>

#include <cstdint>
#include <vector>

#include "palvex/json_parser.h"

namespace palvex::tasks {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence that starts at `at`, 0 for an ill-formed
// one; `*bad` is then the length of its maximal ill-formed subsequence (at least 1).
size_t SequenceAt(const std::string& text, size_t at, size_t* bad) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t needed = 0;
  // Bounds for the next byte. Some leads narrow them for the second byte: E0 80 80 fails at its
  // first 80, so E0 and each 80 are replaced singly, giving three U+FFFD.
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;  // overlong below
    if (lead == 0xED) upper = 0x9F;  // surrogates above
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;  // overlong below
    if (lead == 0xF4) upper = 0x8F;  // beyond U+10FFFF above
  } else {
    *bad = 1;  // a continuation byte, C0, C1 or F5 to FF
    return 0;
  }
  for (size_t i = 1; i <= needed; ++i) {
    // The offending byte is not counted in the bad length, since it may start a valid sequence: in
    // E2 82 41 the length is 2 and the 41 is kept as "A".
    if (at + i >= text.size() || byte(at + i) < lower || byte(at + i) > upper) {
      *bad = i;
      return 0;
    }
    // The narrowed bounds hold for the second byte only.
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

}  // namespace

std::string ValidUtf8(const std::string& text) {
  std::string valid;
  valid.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    size_t bad = 0;
    const size_t length = SequenceAt(text, at, &bad);
    if (length > 0) {
      valid.append(text, at, length);
      at += length;
    } else {
      valid += kReplacement;
      at += bad;
    }
  }
  return valid;
}

std::string JsonString(const std::string& text) {
  return picojson::value(ValidUtf8(text)).serialize();
}

std::string FormatJson(const std::string& text, bool pretty) {
  picojson::value value;
  if (!picojson::parse(value, text).empty()) return text;
  std::string formatted = ValidUtf8(value.serialize(pretty));
  while (!formatted.empty() && formatted.back() == '\n') formatted.pop_back();
  return formatted;
}

std::optional<std::string> JsonAt(const std::string& documentText, const std::string& path) {
  picojson::value root;
  if (!picojson::parse(root, documentText).empty()) return std::nullopt;
  const picojson::value* at = &root;
  size_t begin = 0;
  // An empty path gives the whole document. "Printer/Model" looks up "Printer", then "Model", and
  // ends with begin at 14, past the size of 13. An inner "//" looks for a member with an empty
  // name.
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
  // `at` points into `root`, so the text has to be made before returning.
  return ValidUtf8(at->serialize());
}

Outcome DocumentText(IJSONParser* document, const std::string& doing, std::string* text) {
  uint32_t needed = 0;
  // The first call has no buffer and only asks for the size, so "buffer too small" is the answer
  // that lets the work go on.
  int32_t result = document->Serialize(nullptr, 0, &needed);
  if (result == PALVEX_ERROR_NO_DATA) {
    *text = "{}";
    return {};
  }
  if (result != PALVEX_ERROR_BUFFER_TOO_SMALL) return Outcome::OfCall(result, "Serialize", doing);
  std::vector<uint8_t> bytes(needed);
  result = document->Serialize(bytes.data(), needed, &needed);
  if (result != PALVEX_SUCCESS) return Outcome::OfCall(result, "Serialize", doing);
  *text = ValidUtf8(std::string(bytes.begin(), bytes.begin() + needed));
  return {};
}

}  // namespace palvex::tasks
