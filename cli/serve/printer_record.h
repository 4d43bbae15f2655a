// What the web server has seen of one printer since it started: whether the printer was
// reached on its last contact, when it was last reached, its paper state from the last
// status look, and the counts and durations of its operations by operation and result.
// The page (GET /api/status) and the metrics (GET /metrics) read it; the printer's worker
// writes it after every job. Thread-safe.
#ifndef PALVEX_CLI_SERVE_PRINTER_RECORD_H
#define PALVEX_CLI_SERVE_PRINTER_RECORD_H

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "cli/serve/job_result.h"
#include "tasks/status_tasks.h"

namespace palvex::serve {

/// What a job's result tells of the printer.
enum class Contact {
  Reached,     ///< the printer answered (with success, or a refusal, or "not found")
  NotReached,  ///< the port did not open, failed, or no answer came in time
  NoNews,      ///< nothing was asked of the printer (not run, stopped, refused beforehand)
};

Contact ContactOf(const JobResult& result);

/// The upper bounds of the operation duration buckets in seconds (and +Inf beyond).
inline constexpr std::array<double, 10> kDurationBounds{0.05, 0.1, 0.25, 0.5, 1,
                                                        2.5,  5,   10,   30,  120};

/// The operations of one name and one result.
struct OperationTally {
  uint64_t count = 0;
  double seconds = 0;                                 ///< all their durations together
  std::array<uint64_t, kDurationBounds.size()> in{};  ///< how many took at most each bound
};

class PrinterRecord {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  struct Health {
    /// The last contact's verdict; none before the first (or when it told nothing).
    std::optional<bool> reachable;
    std::optional<std::chrono::system_clock::time_point> lastContact;  ///< last time reached
    /// From the last status look; Unknown before one, after a look without a checked
    /// answer, and once the printer was not reached.
    tasks::Readiness paper = tasks::Readiness::Unknown;
    std::optional<std::chrono::system_clock::time_point> paperAt;  ///< when it was looked at
  };
  /// Tallies by operation, then by result name ("PALVEX_SUCCESS", "not-run", ...).
  using Tallies = std::map<std::pair<std::string, std::string>, OperationTally>;

  explicit PrinterRecord(WallClock now = &std::chrono::system_clock::now);

  /// A job named `operation` ended with `result` (its outcome's `ms` the duration).
  void NoteJob(const std::string& operation, const JobResult& result);
  /// A status look read `paper` (Unknown for no checked answer).
  void NotePaper(tasks::Readiness paper);

  Health HealthNow() const;
  Tallies TalliesNow() const;

 private:
  const WallClock now_;
  mutable std::mutex mutex_;
  Health health_;
  Tallies tallies_;
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_PRINTER_RECORD_H
