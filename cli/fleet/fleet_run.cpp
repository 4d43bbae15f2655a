/*
 * Worker threads claim printers from one list through a shared index and queue their results for
 * the caller's thread to take. One mutex guards the index, the running flags, the counts and the
 * queue, while the work itself runs outside it, so printers are served in parallel. Stopping is a
 * flag read before the next claim, so it does not cut running work short. StopAfterFailures must
 * come before Start, because it writes its fields without the lock.
 */
#include "cli/fleet/fleet_run.h"

#include <chrono>
#include <exception>
#include <utility>

namespace palvex::fleet {
namespace {

PrinterResult InternalFailure(const Printer& printer, const std::string& words) {
  PrinterResult result;
  result.printer = printer;
  result.outcome = Outcome::Failed;
  result.words = "internal error: " + words;
  return result;
}

}  // namespace

// `running` takes its size from the member `printers`, which is declared and so initialized before
// it.
FleetRun::FleetRun(std::vector<Printer> list, size_t jobCount, Work job)
    : printers(std::move(list)),
      jobs(jobCount == 0 ? 1 : jobCount),
      work(std::move(job)),
      running(printers.size(), false) {
  counts.total = printers.size();
}

FleetRun::~FleetRun() {
  RequestStop();
  // A std::thread destroyed while joinable ends the program, and the workers use this object's
  // members until they return.
  for (std::thread& worker : workers) worker.join();
}

void FleetRun::StopAfterFailures(size_t failures, std::string why) {
  failureLimit = failures;
  limitWords = std::move(why);
}

void FleetRun::Start() {
  // An empty list starts no workers, and Finished is then true at once.
  const size_t count = jobs < printers.size() ? jobs : printers.size();
  workers.reserve(count);
  for (size_t i = 0; i < count; ++i) workers.emplace_back([this] { Serve(); });
}

void FleetRun::Serve() {
  for (;;) {
    size_t index = 0;
    {
      std::lock_guard<std::mutex> hold(lock);
      if (counts.stopping || next == printers.size()) break;
      index = next++;
      // Claimed and marked in one locked step, so Abandon finds a printer either at work or not
      // started.
      running[index] = true;
      ++counts.running;
    }
    const Printer& printer = printers[index];
    const auto start = std::chrono::steady_clock::now();
    PrinterResult result;
    try {
      result = work(printer);
    } catch (const std::exception& error) {
      result = InternalFailure(printer, error.what());
    } catch (...) {
      result = InternalFailure(printer, "unknown exception");
    }
    result.printer = printer;
    // The work says Ok, Failed, Mismatch, or Interrupted (a stop kept it from its next
    // call).
    if (result.outcome == Outcome::NotRun) result.outcome = Outcome::Failed;
    if (result.ms == 0) {
      result.ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
    }
    // Held to the end of the pass, so the flag, the counts and the queued result change together.
    std::lock_guard<std::mutex> hold(lock);
    running[index] = false;
    --counts.running;
    ++counts.finished;
    if (result.outcome == Outcome::Failed || result.outcome == Outcome::Mismatch) {
      ++counts.failed;
      // Decided under the lock, so that no worker starts a printer after the limit.
      if (failureLimit != 0 && counts.failed >= failureLimit && !counts.stopping) {
        // With a limit of 3 and five printers at work, the third failure sets this, yet the other
        // two may still fail and bring `failed` to 5.
        counts.stopping = true;
        counts.limitReached = true;
        notRunWords = limitWords;
      }
    }
    results.push_back(std::move(result));
    resultReady.notify_all();
  }
  std::lock_guard<std::mutex> hold(lock);
  // Counted after the worker's last result is queued, so once Finished is true one more
  // TakeResults gets everything left.
  ++workersEnded;
  resultReady.notify_all();
}

void FleetRun::RequestStop() {
  std::lock_guard<std::mutex> hold(lock);
  counts.stopping = true;
}

std::vector<PrinterResult> FleetRun::TakeResults(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> hold(lock);
  // The end of the last worker also ends the wait; a timeout gives an empty list.
  resultReady.wait_for(hold, wait,
                       [this] { return !results.empty() || workersEnded == workers.size(); });
  std::vector<PrinterResult> taken;
  taken.swap(results);
  return taken;
}

bool FleetRun::Finished() const {
  std::lock_guard<std::mutex> hold(lock);
  return workersEnded == workers.size();
}

RunCounts FleetRun::Counts() const {
  std::lock_guard<std::mutex> hold(lock);
  return counts;
}

std::vector<PrinterResult> FleetRun::NotStarted() const {
  std::lock_guard<std::mutex> hold(lock);
  return NotStartedLocked();
}

std::vector<PrinterResult> FleetRun::NotStartedLocked() const {
  std::vector<PrinterResult> rest;
  // Printers are claimed in list order, so those from `next` on were never started.
  for (size_t i = next; i < printers.size(); ++i) {
    PrinterResult result;
    result.printer = printers[i];
    result.outcome = Outcome::NotRun;
    result.words = notRunWords;
    rest.push_back(std::move(result));
  }
  return rest;
}

std::vector<PrinterResult> FleetRun::Abandon() {
  std::lock_guard<std::mutex> hold(lock);
  counts.stopping = true;
  std::vector<PrinterResult> all;
  all.swap(results);
  for (size_t i = 0; i < printers.size(); ++i) {
    if (!running[i]) continue;
    PrinterResult result;
    result.printer = printers[i];
    result.outcome = Outcome::Interrupted;
    result.words = "interrupted while at work: the printer's state is not known";
    all.push_back(std::move(result));
    running[i] = false;
  }
  // The variant without locking is needed here, since this thread already holds the mutex.
  for (PrinterResult& result : NotStartedLocked()) all.push_back(std::move(result));
  next = printers.size();
  return all;
}

}  // namespace palvex::fleet
