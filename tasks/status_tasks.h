// Whether the printer is ready: its answer to the transmit-status request GS r 1 (0x1D 0x72
// 0x01), one status byte that the commands layer checks (bits 0x80 and 0x10 clear). Of its
// bits, two pairs are read: bits 0-1 (0x03) the roll's near-end sensor, bits 2-3 (0x0C) its
// end sensor; a pair with both bits set reports its condition (paper near end, no paper).
// The other bits are not read.
//
// Three outcomes and no fourth: ready, a named fault (paper near end, paper out), or
// unknown (no answer within the time-out, or an answer that fails the check). Never ready
// without an answer.
//
// The request goes out, and its answer comes in, through the session's port (the engine
// has no operation for it); the task owns the exchange and its time-out.
//
// Usage:
//   tasks::PrinterStatus status;
//   const tasks::Outcome read = tasks::ReadStatus(*session, {}, &status);
//   std::puts(tasks::ReadinessName(status.readiness));  // "ready", "paper-out", "unknown"
#ifndef PALVEX_TASKS_STATUS_TASKS_H
#define PALVEX_TASKS_STATUS_TASKS_H

#include <cstdint>
#include <optional>

#include "tasks/outcome.h"
#include "tasks/port_exchange.h"
#include "tasks/session.h"

namespace palvex::tasks {

enum class Readiness {
  Ready,         ///< the printer answered and neither sensor reports its condition
  PaperNearEnd,  ///< the near-end sensor pair (bits 0-1) is set, the end pair is not
  PaperOut,      ///< the end sensor pair (bits 2-3) is set
  Unknown,       ///< no checked answer: nothing in time, or an answer that failed the check
};

/// "ready", "paper-near-end", "paper-out", "unknown".
const char* ReadinessName(Readiness readiness);
/// "ready", "paper near end", "paper out", "unknown (no answer in time or not a status)".
const char* ReadinessWords(Readiness readiness);

/// The readiness that a checked status byte reports.
Readiness ReadinessOf(uint8_t statusByte);

struct PrinterStatus {
  Readiness readiness = Readiness::Unknown;
  std::optional<uint8_t> statusByte;  ///< the checked byte; none when unknown
};

/// How long the status answer is waited for by default.
constexpr uint32_t kDefaultStatusTimeoutMs = 1000;

struct StatusOptions {
  uint32_t timeoutMs = kDefaultStatusTimeoutMs;  ///< for the whole exchange, send included
  ExchangeClock clock;                           ///< a test gives a virtual clock
};

/// Sends GS r 1 through the session's port (after dropping bytes left waiting there) and
/// waits up to `options.timeoutMs` for a complete answer, which the commands layer checks.
/// Success with the readiness the byte reports; otherwise `status->readiness` is Unknown
/// and the outcome a failure (FailedAt::Library, call "GS r 1"): PALVEX_ERROR_TIMEOUT for
/// no complete answer in time, PALVEX_ERROR_MALFORMED for an answer that fails the check,
/// the port's result for a port failure; FailedAt::Interrupted after a stop.
Outcome ReadStatus(Session& session, const StatusOptions& options, PrinterStatus* status);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_STATUS_TASKS_H
