// JSON text for the tool's output: a document's text, pretty or compact, and the value at
// a key path.
#ifndef PALVEX_CLI_JSON_TEXT_H
#define PALVEX_CLI_JSON_TEXT_H

#include <optional>
#include <string>

class IJSONParser;

namespace palvex::cli {

/// The compact JSON text of an engine document; "{}" for an empty one. Throws Failure
/// when the document cannot be serialized.
std::string DocumentText(IJSONParser* document, const std::string& doing);

/// `text` re-written pretty (two-space indent) or compact; unchanged when it does not
/// parse.
std::string FormatJson(const std::string& text, bool pretty);

/// The compact JSON text of the member at a "/"-separated key path (a "/" at the end is
/// ignored); nothing when a member on the way is missing or not an object.
std::optional<std::string> JsonAt(const std::string& documentText, const std::string& path);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_JSON_TEXT_H
