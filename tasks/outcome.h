// What a printer task came to: one type for every task, so that the tool, the page and the
// fleet report a failure alike (the result code by name and in words, the library call
// that failed, what was being done, how long it took).
#ifndef PALVEX_TASKS_OUTCOME_H
#define PALVEX_TASKS_OUTCOME_H

#include <chrono>
#include <cstdint>
#include <string>

#include "palvex/palvex.h"

namespace palvex::tasks {

/// Where a failure lies, for a caller that answers each kind differently (the tool's exit
/// codes, the page's HTTP statuses).
enum class FailedAt {
  None,       ///< nothing failed
  Address,    ///< the port address is of no known form, or has a bad option
  PortOpen,   ///< the port could not be opened
  LocalFile,  ///< a file of this machine could not be written (the trace)
  Library,    ///< a library call reported a failure (the printer, the port, a time-out)
  /// a stop was requested (Session::RequestStop) and the call named in Outcome::call was not
  /// started; the result is PALVEX_ERROR_PORT_ABORTED
  Interrupted,
  /// the printer's identity is not the one expected (tasks/identity.h): nothing was changed;
  /// the detail says what was found
  Identity,
  /// the wanted settings were refused before anything was written (a value that is not a
  /// string, a key path through a value that is not an object); the detail says which
  Refused,
};

struct Outcome {
  int32_t result = PALVEX_SUCCESS;  ///< the library's result code
  FailedAt at = FailedAt::None;
  std::string call;    ///< the library call that failed ("ModeIn", "palvex_port_open", ...)
  std::string doing;   ///< what was being done, in words ("writing the changes to the printer")
  std::string target;  ///< what the call was about: a key path, a block "NAME1/NAME2"
  std::string detail;  ///< more words where there are any (why the port did not open)
  uint64_t ms = 0;     ///< how long the task took
  /// The result of the ModeOut that ended the task when it failed (refused, no answer, the
  /// line gone): the printer may still be in its setting mode. Reported beside the task's
  /// own result, whatever that came to; PALVEX_SUCCESS when it left or was not asked to.
  int32_t modeOut = PALVEX_SUCCESS;

  bool Ok() const { return at == FailedAt::None; }
  /// True when the printer may have been left in its setting mode.
  bool LeftInSettingMode() const { return modeOut != PALVEX_SUCCESS; }
  /// "PALVEX_ERROR_MODE_REFUSED", the failed ModeOut's name
  const char* ModeOutName() const { return palvex_result_name(modeOut); }
  /// "the printer refused to enter or leave its setting mode"
  const char* ModeOutWords() const { return palvex_result_text(modeOut); }
  /// "the printer may still be in its setting mode: error -6001: ... (PALVEX_ERROR_...)"
  std::string ModeOutLine() const;
  /// "PALVEX_ERROR_WRITE_REFUSED"
  const char* Name() const;
  /// "the printer refused the write"
  const char* Words() const { return palvex_result_text(result); }
  /// "error -5003: the printer refused the write (PALVEX_ERROR_WRITE_REFUSED)"
  std::string Line() const;

  /// A library call's result: success, or a failure of `call` while `doing`.
  static Outcome OfCall(int32_t result, const char* call, std::string doing,
                        std::string target = "");
  static Outcome Failed(int32_t result, FailedAt at, std::string call, std::string doing,
                        std::string detail = "");
};

/// The outcome of `body` with the milliseconds it took (steady clock).
template <typename Body>
Outcome Timed(Body&& body) {
  const auto start = std::chrono::steady_clock::now();
  Outcome outcome = body();
  outcome.ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
  return outcome;
}

/// True for a result that says the port may be gone (a port failure, or no answer in time:
/// the engine reports a closed connection as a time-out once its wait has run out), so that
/// a long-running caller reaches the printer again through a fresh port.
bool PortMayBeGone(int32_t result);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_OUTCOME_H
