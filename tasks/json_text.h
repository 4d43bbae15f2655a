// JSON text as every front end writes it: one writer (picojson's escaping), a document's
// text out of the engine, pretty or compact forms, and the value at a key path. Every JSON
// text these functions give is valid UTF-8, whatever bytes a printer sent: each ill-formed
// UTF-8 sequence becomes U+FFFD (ValidUtf8).
#ifndef PALVEX_TASKS_JSON_TEXT_H
#define PALVEX_TASKS_JSON_TEXT_H

#include <optional>
#include <string>

#include "tasks/outcome.h"

class IJSONParser;

namespace palvex::tasks {

/// `text` with each maximal ill-formed UTF-8 subsequence (a stray continuation byte, an
/// overlong form, an encoded surrogate or a code point above U+10FFFF, a sequence cut
/// short) replaced by U+FFFD, as the WHATWG UTF-8 decoder replaces them; valid UTF-8
/// unchanged. Only bytes of 0x80 and above are ever replaced, so JSON text stays JSON.
std::string ValidUtf8(const std::string& text);

/// `text` as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

/// `text` re-written pretty (two-space indent) or compact; unchanged when it does not
/// parse.
std::string FormatJson(const std::string& text, bool pretty);

/// The compact JSON text of the member at a "/"-separated key path (a "/" at the end is
/// ignored); nothing when a member on the way is missing or not an object, or when
/// `documentText` is no JSON.
std::optional<std::string> JsonAt(const std::string& documentText, const std::string& path);

/// The compact JSON text of an engine document into `*text`; "{}" for an empty one. Bytes
/// of its strings that are not UTF-8 are replaced as ValidUtf8 does.
/// `doing` words a failure of Serialize.
Outcome DocumentText(IJSONParser* document, const std::string& doing, std::string* text);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_JSON_TEXT_H
