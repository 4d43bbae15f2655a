// One printer that the web server serves: a worker thread that carries out the
// operations asked for one at a time, in the order they came, off the HTTP threads. A
// request waits for its operation's outcome; meanwhile Snapshot tells what runs, for how
// long, and what waits.
#ifndef PALVEX_CLI_SERVE_SERVED_PRINTER_H
#define PALVEX_CLI_SERVE_SERVED_PRINTER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/serve/outcome.h"
#include "cli/serve/printer_link.h"

namespace palvex::serve {

class ServedPrinter {
 public:
  /// A job runs on the worker with the printer's engine (opened before the first job).
  using Job = std::function<Outcome(IPalvex*)>;

  struct Finished {
    std::string operation;
    Outcome outcome;
  };
  struct Status {
    std::string uri;
    std::optional<std::string> running;  ///< the operation under way
    uint64_t runningMs = 0;              ///< for how long it has run
    std::vector<std::string> waiting;    ///< queued behind it, first first
    std::optional<Finished> last;        ///< the last one that ended
  };

  /// `maxWaiting`: jobs that may wait behind the running one; more are refused.
  ServedPrinter(std::string uri, std::vector<SimFault> faults, size_t maxWaiting);
  /// Stops (see Stop), waits for the running job to end, then closes the printer.
  ~ServedPrinter();
  ServedPrinter(const ServedPrinter&) = delete;
  ServedPrinter& operator=(const ServedPrinter&) = delete;

  /// Queues `job` under the name `operation`; nothing when the queue is full or the
  /// printer stops. The future never throws: an exception of the job becomes a failed
  /// outcome.
  std::optional<std::future<Outcome>> Submit(std::string operation, Job job);

  Status Snapshot() const;
  const std::string& Uri() const { return link_.Uri(); }

  /// Refuses new jobs and answers those still waiting with notRun; the running job
  /// ends in its own time.
  void Stop();

 private:
  struct Entry {
    std::string operation;
    Job job;
    std::promise<Outcome> promise;
  };
  void Work();

  PrinterLink link_;  // used by the worker only
  const size_t maxWaiting_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  bool stopping_ = false;
  std::optional<std::string> running_;
  std::chrono::steady_clock::time_point runningSince_;
  std::optional<Finished> last_;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_SERVED_PRINTER_H
