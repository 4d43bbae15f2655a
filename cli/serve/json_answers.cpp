/*
 * Turns job results and printer states into JSON text and HTTP status codes. Bodies are built by
 * appending, so fragments that follow another member bring their own leading comma. OutcomeBody
 * serves both as a whole answer and as the "last" member inside StatusMember, while
 * ServerErrorBody covers failures that have no task outcome.
 */
#include "cli/serve/json_answers.h"

#include <chrono>

#include "tasks/json_text.h"

namespace palvex::serve {
namespace {

using tasks::JsonString;
using tasks::ValidUtf8;

// These failures are reported as step "open", and their message leaves out the call name.
bool OpenFailed(const tasks::Outcome& outcome) {
  return outcome.at == tasks::FailedAt::Address || outcome.at == tasks::FailedAt::PortOpen ||
         outcome.at == tasks::FailedAt::LocalFile;
}

std::string StepOf(const tasks::Outcome& outcome) {
  return OpenFailed(outcome) ? "open" : outcome.call;
}

// What was being done: "<doing> (<call>)", or for a port that did not open "<doing>:
// <why>"; more words after a colon where there are any.
std::string MessageOf(const tasks::Outcome& outcome) {
  std::string message = outcome.doing;
  // With doing "read", call "F" and detail "no answer" this gives "read (F): no answer"; for a
  // failed open the same fields give "read: no answer".
  if (!OpenFailed(outcome) && !outcome.call.empty()) message += " (" + outcome.call + ")";
  if (!outcome.detail.empty()) message += ": " + outcome.detail;
  return message;
}

// Milliseconds from `at` to now; null when there is no such time.
std::string AgoMs(const std::optional<std::chrono::system_clock::time_point>& at) {
  if (!at) return "null";
  const auto ago =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - *at);
  // The system clock can be set back between the two readings, so a negative age is reported as 0.
  return std::to_string(ago.count() > 0 ? ago.count() : 0);
}

// Continues an object that already has a member, hence the leading comma. "reachable" has three
// states: null means not known, which is different from false.
std::string HealthMembers(const PrinterRecord::Health& health) {
  std::string body = ",\"reachable\":";
  body += health.reachable ? (*health.reachable ? "true" : "false") : "null";
  body += ",\"lastContactAgoMs\":" + AgoMs(health.lastContact);
  body += ",\"paper\":\"" + std::string(tasks::ReadinessName(health.paper)) + "\"";
  return body + ",\"paperAgoMs\":" + AgoMs(health.paperAt);
}

}  // namespace

int HttpStatusFor(const JobResult& result) {
  // Tested first because a job that never ran has no task result to map.
  if (result.notRun) return 503;
  switch (result.outcome.result) {
    case PALVEX_SUCCESS: return 200;
    case PALVEX_ERROR_INVALID_ARGUMENT:
    case PALVEX_ERROR_UNSUPPORTED:
    case PALVEX_ERROR_BUFFER_TOO_SMALL: return 400;
    case PALVEX_ERROR_NOT_FOUND: return 404;
    case PALVEX_ERROR_WRITE_REFUSED:
    case PALVEX_ERROR_MODE_REFUSED: return 409;
    case PALVEX_ERROR_TIMEOUT: return 504;
    // Any result not listed above counts as a failure on the printer's side of the server, a bad
    // gateway.
    default: return 502;
  }
}

std::string LeftInSettingModeJson(const tasks::Outcome& outcome) {
  return "{\"result\":" + std::to_string(outcome.modeOut) +
         ",\"name\":" + JsonString(outcome.ModeOutName()) +
         ",\"words\":" + JsonString(outcome.ModeOutWords()) +
         ",\"fix\":" + JsonString("POST /api/mode/out") + "}";
}

// `extra` holds ready-made members without a leading comma, such as "a":1, and is added only when
// the job succeeded.
std::string OutcomeBody(const std::string& operation, const JobResult& result,
                        const std::string& extra) {
  const tasks::Outcome& outcome = result.outcome;
  std::string body = "{\"operation\":" + JsonString(operation);
  if (result.notRun) {
    body += ",\"result\":null,\"words\":" + JsonString("not run: the server is stopping") +
            ",\"error\":\"not-run\"";
  } else {
    body += ",\"result\":" + std::to_string(outcome.result) +
            ",\"name\":" + JsonString(outcome.Name()) + ",\"words\":" + JsonString(outcome.Words());
    // A successful outcome carries no "step" or "message", so clients can't rely on these members
    // being there.
    if (!outcome.Ok()) {
      body += ",\"step\":" + JsonString(StepOf(outcome)) +
              ",\"message\":" + JsonString(MessageOf(outcome));
    }
  }
  // Separate from the success test above, so this warning can accompany a successful result as
  // well as a failed one.
  if (!result.notRun && outcome.LeftInSettingMode()) {
    body += ",\"leftInSettingMode\":" + LeftInSettingModeJson(outcome);
  }
  body += ",\"ms\":" + std::to_string(outcome.ms);
  // `extra` is already JSON, so JsonString would wrongly turn it into one quoted string; it goes
  // through ValidUtf8 instead.
  if (result.Succeeded() && !extra.empty()) body += "," + ValidUtf8(extra);
  return body + "}";
}

std::string ServerErrorBody(const std::string& error, const std::string& words) {
  // "result" is null, as for a job that never ran, so that "error" tells these cases apart from a
  // numeric task result.
  return "{\"result\":null,\"words\":" + JsonString(words) + ",\"error\":" + JsonString(error) +
         "}";
}

const char* ConnectionName(ServedPrinter::Connection connection) {
  switch (connection) {
    case ServedPrinter::Connection::Connecting: return "connecting";
    case ServedPrinter::Connection::Open: return "open";
    // Leaves the switch for the final return, which also gives every path a value.
    case ServedPrinter::Connection::Closed: break;
  }
  return "closed";
}

std::string StatusMember(size_t index, const ServedPrinter::Status& status) {
  std::string body = "{\"printer\":" + std::to_string(index) + ",\"uri\":" + JsonString(status.uri);
  body += ",\"running\":" + (status.running ? JsonString(*status.running) : std::string("null"));
  body += ",\"runningMs\":" + std::to_string(status.runningMs);
  body += ",\"connection\":\"" + std::string(ConnectionName(status.connection)) + "\"";
  body += HealthMembers(status.health);
  body += ",\"waiting\":[";
  for (size_t i = 0; i < status.waiting.size(); ++i) {
    // The comma goes before every item but the first: two waiting jobs give ["a","b"], none gives
    // [].
    body += (i ? "," : "") + JsonString(status.waiting[i]);
  }
  body += "],\"last\":";
  // Called without `extra`, so the status shows how the last job ended but not the document it
  // read.
  body += status.last ? OutcomeBody(status.last->operation, status.last->result) : "null";
  return body + "}";
}

}  // namespace palvex::serve
