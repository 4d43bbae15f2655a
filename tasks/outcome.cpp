/*
 * Builds outcomes and words them for a report. Ok() looks at where a failure lies and not at the
 * result code, so a failure has to be made with a place other than None.
 */
#include "tasks/outcome.h"

#include <utility>

namespace palvex::tasks {

const char* Outcome::Name() const { return palvex_result_name(result); }

std::string Outcome::Line() const {
  return "error " + std::to_string(result) + ": " + Words() + " (" + Name() + ")";
}

std::string Outcome::ModeOutLine() const {
  return "the printer may still be in its setting mode: error " + std::to_string(modeOut) + ": " +
         ModeOutWords() + " (" + ModeOutName() + ")";
}

Outcome Outcome::OfCall(int32_t result, const char* call, std::string doing, std::string target) {
  // A success drops `doing` and `target` and returns a default outcome, so callers can pass every
  // call's result through here.
  if (result == PALVEX_SUCCESS) return {};
  Outcome outcome = Failed(result, FailedAt::Library, call, std::move(doing));
  outcome.target = std::move(target);
  return outcome;
}

Outcome Outcome::Failed(int32_t result, FailedAt at, std::string call, std::string doing,
                        std::string detail) {
  // `ms` and `modeOut` keep their defaults here; Timed fills in `ms` afterwards.
  Outcome outcome;
  outcome.result = result;
  outcome.at = at;
  outcome.call = std::move(call);
  outcome.doing = std::move(doing);
  outcome.detail = std::move(detail);
  return outcome;
}

bool PortMayBeGone(int32_t result) {
  return result == PALVEX_ERROR_PORT_UNAVAILABLE || result == PALVEX_ERROR_PORT_IO ||
         result == PALVEX_ERROR_PORT_STATE || result == PALVEX_ERROR_PORT_ABORTED ||
         result == PALVEX_ERROR_TIMEOUT;
}

}  // namespace palvex::tasks
