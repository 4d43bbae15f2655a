// JSON text as every front end writes it: one writer (picojson's escaping), a document's
// text out of the engine, pretty or compact forms, and the value at a key path.
#ifndef PALVEX_TASKS_JSON_TEXT_H
#define PALVEX_TASKS_JSON_TEXT_H

#include <optional>
#include <string>

#include "tasks/outcome.h"

class IJSONParser;

namespace palvex::tasks {

/// `text` as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

/// `text` re-written pretty (two-space indent) or compact; unchanged when it does not
/// parse.
std::string FormatJson(const std::string& text, bool pretty);

/// The compact JSON text of the member at a "/"-separated key path (a "/" at the end is
/// ignored); nothing when a member on the way is missing or not an object, or when
/// `documentText` is no JSON.
std::optional<std::string> JsonAt(const std::string& documentText, const std::string& path);

/// The compact JSON text of an engine document into `*text`; "{}" for an empty one.
/// `doing` words a failure of Serialize.
Outcome DocumentText(IJSONParser* document, const std::string& doing, std::string* text);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_JSON_TEXT_H
