// Runs one piece of work on every printer of a list, at most `jobs` at a time, each on a
// worker thread of the run's own. A failure on one printer is that printer's result and
// never stops the others; a stop request lets the work already running finish and
// starts no more.
//
// Usage:
//   FleetRun run(printers, 64, [](const Printer& p) { return DoSomething(p); });
//   run.Start();
//   while (!run.Finished()) {
//     for (const PrinterResult& r : run.TakeResults(std::chrono::milliseconds(100))) ...;
//     if (interrupted) run.RequestStop();
//   }
//   for (const PrinterResult& r : run.TakeResults({})) ...;   // the last ones
//   for (const PrinterResult& r : run.NotStarted()) ...;      // after a stop
//   (or, to end at once while work runs: run.Abandon())
#ifndef PALVEX_CLI_FLEET_FLEET_RUN_H
#define PALVEX_CLI_FLEET_FLEET_RUN_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/fleet/fleet_types.h"

namespace palvex::fleet {

/// How far a run has got.
struct RunCounts {
  size_t total = 0;
  size_t running = 0;
  size_t finished = 0;  ///< succeeded or failed
  size_t failed = 0;    ///< failed, or another identity than the inventory's
  bool stopping = false;
  bool limitReached = false;  ///< stopping because the failure limit was reached
};

class FleetRun {
 public:
  /// Does the work on one printer and says how it went. An exception it throws becomes
  /// that printer's failure.
  using Work = std::function<PrinterResult(const Printer&)>;

  /// `jobs` 0 counts as 1.
  FleetRun(std::vector<Printer> printers, size_t jobs, Work work);
  /// Stops starting work and waits for the work running.
  ~FleetRun();
  FleetRun(const FleetRun&) = delete;
  FleetRun& operator=(const FleetRun&) = delete;

  /// Before Start: once `failures` printers have failed (Failed or Mismatch), no printer
  /// starts (the work running goes on to its end); those never started are NotRun with
  /// `why` as their words. 0: no limit.
  void StopAfterFailures(size_t failures, std::string why);
  /// Starts the worker threads: as many as `jobs`, never more than there are printers.
  void Start();
  /// No printer starts after this; the work running goes on to its end.
  void RequestStop();
  /// Waits up to `wait` for a result, then hands over every result not taken yet, in
  /// the order the printers finished.
  std::vector<PrinterResult> TakeResults(std::chrono::milliseconds wait);
  /// Every worker has ended (all printers done, or stopped and the running ones done).
  bool Finished() const;
  RunCounts Counts() const;
  /// The printers never started (after a stop), as NotRun results in list order.
  std::vector<PrinterResult> NotStarted() const;
  /// For a tool that is ended at once: starts no more printers and hands over, in one
  /// step, the results not taken yet, the printers at work as Interrupted and those
  /// never started as NotRun. The workers go on; a caller that ends the process at once
  /// does not wait for them.
  std::vector<PrinterResult> Abandon();
  /// Worker threads started.
  size_t Threads() const { return workers.size(); }

 private:
  void Serve();
  std::vector<PrinterResult> NotStartedLocked() const;

  std::vector<Printer> printers;
  size_t jobs;
  Work work;
  size_t failureLimit = 0;
  std::string limitWords;
  std::vector<std::thread> workers;

  mutable std::mutex lock;
  std::condition_variable resultReady;
  size_t next = 0;                     // the next printer to start
  std::vector<bool> running;           // per printer: at work now
  std::vector<PrinterResult> results;  // finished, not taken yet
  size_t workersEnded = 0;
  RunCounts counts;
  std::string notRunWords = "not run: the run was interrupted";
};

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_FLEET_RUN_H
