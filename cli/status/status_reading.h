// One look at a printer's readiness as status, watch, fleet status and discover report it:
// whether its port opened (reachable), the status task's readiness, and why it is unknown.
#ifndef PALVEX_CLI_STATUS_STATUS_READING_H
#define PALVEX_CLI_STATUS_STATUS_READING_H

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tasks/outcome.h"
#include "tasks/session.h"
#include "tasks/status_tasks.h"

namespace palvex::status {

struct Reading {
  std::string port;        ///< the port address looked at
  bool reachable = false;  ///< its port opened
  tasks::Readiness readiness = tasks::Readiness::Unknown;
  std::optional<uint8_t> statusByte;  ///< the checked status byte, when there was one
  int32_t result = PALVEX_SUCCESS;    ///< why it is unknown: the failure's result code
  std::string why;                    ///< and in words (the failure line); empty when known
  tasks::FailedAt failedAt = tasks::FailedAt::None;  ///< where that failure lies
  uint64_t ms = 0;                                   ///< time taken, opening the port included

  /// Reachable with the same readiness: what watch compares.
  bool SameState(const Reading& other) const {
    return reachable == other.reachable && readiness == other.readiness;
  }
};

/// Opens a session on the port (tasks::Session::Open); tests hand in one on a simulated
/// printer.
using SessionMaker =
    std::function<std::unique_ptr<tasks::Session>(const tasks::SessionOptions& options,
                                                  tasks::Outcome* failure)>;

/// Opens the port that `options.port` names, reads the status and closes the port again,
/// so that the printer's connection is held only for the look.
Reading ReadPrinter(const tasks::SessionOptions& options, const tasks::StatusOptions& status,
                    const SessionMaker& sessions = {});

/// The reading of a session's status outcome; `opened` false when the session did not open
/// (then `outcome` is why).
Reading ReadingOf(const std::string& port, bool opened, const tasks::Outcome& outcome,
                  const tasks::PrinterStatus& status);

/// "ready", "paper near end", "paper out", "unknown: <why>", or "unknown (unreachable):
/// <why>" when the port did not open.
std::string ReadingText(const Reading& reading);

/// One JSON object: {"port":..,"state":"ready"|"paper-near-end"|"paper-out"|"unknown",
/// "reachable":..,"statusByte":n (when read),"result":n,"resultName":..,"why":.. (when
/// unknown),"ms":n}, with "time":.. first when `time` is given.
std::string ReadingJson(const Reading& reading, const std::string& time = "");

}  // namespace palvex::status

#endif  // PALVEX_CLI_STATUS_STATUS_READING_H
