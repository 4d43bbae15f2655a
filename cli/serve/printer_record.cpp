/*
 * Sorts each finished job by what it tells of the printer and keeps the running health and
 * tallies. NoteJob and NotePaper write under one mutex, and the two readers return copies made
 * under it, so a caller can use them without holding the lock.
 */
#include "cli/serve/printer_record.h"

namespace palvex::serve {

Contact ContactOf(const JobResult& result) {
  if (result.notRun) return Contact::NoNews;
  const tasks::Outcome& outcome = result.outcome;
  switch (outcome.at) {
    case tasks::FailedAt::None:
    case tasks::FailedAt::Identity: return Contact::Reached;
    case tasks::FailedAt::Address:
    case tasks::FailedAt::PortOpen: return Contact::NotReached;
    // A library failure is judged by its result code below.
    case tasks::FailedAt::Library: break;
    case tasks::FailedAt::LocalFile:
    case tasks::FailedAt::Interrupted:
    case tasks::FailedAt::Refused: return Contact::NoNews;
  }
  switch (outcome.result) {
    // Arguments refused before a byte went out tell nothing of the printer.
    case PALVEX_ERROR_INVALID_ARGUMENT:
    case PALVEX_ERROR_BUFFER_TOO_SMALL: return Contact::NoNews;
    // An answer that fails the check is no successful contact.
    case PALVEX_ERROR_MALFORMED: return Contact::NotReached;
    default: break;
  }
  return tasks::PortMayBeGone(outcome.result) ? Contact::NotReached : Contact::Reached;
}

PrinterRecord::PrinterRecord(WallClock now) : now_(std::move(now)) {}

void PrinterRecord::NoteJob(const std::string& operation, const JobResult& result) {
  const std::string resultName = result.notRun ? "not-run" : result.outcome.Name();
  const double seconds = static_cast<double>(result.outcome.ms) / 1000.0;
  const Contact contact = ContactOf(result);
  // The clock is a function given from outside, so it is called before the lock is taken.
  const auto now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  OperationTally& tally = tallies_[{operation, resultName}];
  ++tally.count;
  tally.seconds += seconds;
  // The buckets are cumulative: a job of 0.3 s counts in 0.5 and all higher bounds, one of 200 s
  // in none and only in `count`.
  for (size_t i = 0; i < kDurationBounds.size(); ++i) {
    if (seconds <= kDurationBounds[i]) ++tally.in[i];
  }
  // The job is tallied by now; only the health stays as it was.
  if (contact == Contact::NoNews) return;
  health_.reachable = contact == Contact::Reached;
  if (contact == Contact::Reached) {
    // Left alone on a failed contact, so it keeps telling when the printer last answered.
    health_.lastContact = now;
  } else {
    // A printer that cannot be reached cannot be seen: its paper state is not known.
    health_.paper = tasks::Readiness::Unknown;
    health_.paperAt = now;
  }
}

void PrinterRecord::NotePaper(tasks::Readiness paper) {
  const auto now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  health_.paper = paper;
  health_.paperAt = now;
}

PrinterRecord::Health PrinterRecord::HealthNow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return health_;
}

PrinterRecord::Tallies PrinterRecord::TalliesNow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tallies_;
}

}  // namespace palvex::serve
