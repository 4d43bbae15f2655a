// The JSON bodies of the HTTP API and the HTTP status that fits a library result.
#ifndef PALVEX_CLI_SERVE_JSON_ANSWERS_H
#define PALVEX_CLI_SERVE_JSON_ANSWERS_H

#include <cstddef>
#include <string>

#include "cli/serve/job_result.h"
#include "cli/serve/served_printer.h"

namespace palvex::serve {

/// The Content-Type of every JSON answer; the bodies here are valid UTF-8 whatever the
/// printer sent (tasks::ValidUtf8).
inline constexpr const char* kJsonContentType = "application/json; charset=utf-8";

/// 200 for success; 400 for a caller's mistake (invalid argument, unsupported, buffer);
/// 404 not found; 409 the printer refused; 504 no answer in time; 502 for a port that
/// failed or an answer that was unusable; 503 for an operation that never ran.
int HttpStatusFor(const JobResult& result);

/// {"operation", "result", "name", "words", "ms"} and, on failure, "step" (the library
/// call, "open" when the port could not be opened) and "message" ("<doing> (<call>)"); on
/// success `extra` members (a JSON object text without its braces, may be empty) follow,
/// bytes of its strings that are not UTF-8 replaced.
/// When the printer may still be in its setting mode, whatever the result,
/// "leftInSettingMode" (LeftInSettingModeJson) comes before "ms".
std::string OutcomeBody(const std::string& operation, const JobResult& result,
                        const std::string& extra = "");

/// {"result", "name", "words", "fix"} of the ModeOut that failed at the end of a task.
std::string LeftInSettingModeJson(const tasks::Outcome& outcome);

/// An error made by the server itself, not by the library: {"result": null, "words",
/// "error"} with `error` a short kind ("forbidden", "busy", "bad-request", ...).
std::string ServerErrorBody(const std::string& error, const std::string& words);

/// "closed", "connecting" or "open": how the worker stands with the printer's port.
const char* ConnectionName(ServedPrinter::Connection connection);

/// One printer's status for GET /api/status, with its "connection", "reachable" (true,
/// false, null before any contact), "lastContactAgoMs", "paper" (tasks::ReadinessName) and
/// "paperAgoMs" (milliseconds since then; null for never).
std::string StatusMember(size_t index, const ServedPrinter::Status& status);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_JSON_ANSWERS_H
