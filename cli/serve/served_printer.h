// One printer that the web server serves: a worker thread that carries out the
// operations asked for one at a time, in the order they came, off the HTTP threads. A
// job's result goes to a future or a callback; meanwhile Snapshot tells what runs, for how
// long, and what waits. The printer's session is opened on the worker before a job when
// it has none, so that the server starts at once and a printer that cannot be reached
// shows as a failed operation on the page. A printer takes one client on its data port:
// the worker closes the session once it has had no job for the idle time, so that the
// shop's own software can print between the technician's actions. Every job's result goes
// into the printer's record (Record), and a status look (Look) reads its paper state.
#ifndef PALVEX_CLI_SERVE_SERVED_PRINTER_H
#define PALVEX_CLI_SERVE_SERVED_PRINTER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/serve/job_result.h"
#include "cli/serve/printer_record.h"
#include "cli/serve/sim_faults.h"
#include "tasks/outcome.h"
#include "tasks/session.h"

namespace palvex::serve {

class ServedPrinter {
 public:
  /// How long a printer's session stays open after its last job by default.
  static constexpr std::chrono::milliseconds kDefaultIdleClose{5000};
  /// The connect retries of a network printer whose address gives none (`retry=N`).
  static constexpr uint32_t kDefaultConnectRetries = 3;

  /// A job runs on the worker with the printer's session.
  using Job = std::function<JobResult(tasks::Session&)>;
  /// Takes a job's result: called once, on the worker when the job ends, or by Stop.
  using Done = std::function<void(JobResult)>;
  /// Opens the printer's session from its options and its faults; null with `*failure`
  /// saying why. Called on the worker before the first job and after a port failure.
  /// Tests hand in one that runs the simulated printer and its engine on a virtual clock.
  using SessionFactory =
      std::function<std::unique_ptr<tasks::Session>(const tasks::SessionOptions& options,
                                                    const std::vector<SimFault>& faults,
                                                    tasks::Outcome* failure)>;

  /// How the worker stands with the printer's port.
  enum class Connection {
    Closed,      ///< no session: the next job opens one
    Connecting,  ///< opening the port (with its connect retries)
    Open,        ///< a session is open (until the idle time passes with no job)
  };

  struct Finished {
    std::string operation;
    JobResult result;  ///< without what was read
  };
  struct Status {
    std::string uri;
    std::optional<std::string> running;  ///< the operation under way
    uint64_t runningMs = 0;              ///< for how long it has run
    std::vector<std::string> waiting;    ///< queued behind it, first first
    std::optional<Finished> last;        ///< the last one that ended
    Connection connection = Connection::Closed;
    PrinterRecord::Health health;  ///< reachability and paper state as last seen
  };

  /// `options`: the port address and the mode switch; `faults` (for "sim" only) make the
  /// simulated printer misbehave. `maxWaiting`: jobs that may wait behind the running
  /// one; more are refused. `sessions`: empty for OpenSession. `idleClose`: how long the
  /// session stays open with no job (0: closed after each job once none waits); the
  /// built-in simulated printer ("sim") is kept, since a new one would forget its changes.
  ServedPrinter(tasks::SessionOptions options, std::vector<SimFault> faults, size_t maxWaiting,
                SessionFactory sessions = {},
                std::chrono::milliseconds idleClose = kDefaultIdleClose);
  /// Stops (see Stop), waits for the running job to end, then closes the printer.
  ~ServedPrinter();
  ServedPrinter(const ServedPrinter&) = delete;
  ServedPrinter& operator=(const ServedPrinter&) = delete;

  /// Queues `job` under the name `operation`; nothing when the queue is full or the
  /// printer stops. The future never throws: an exception of the job becomes a failed
  /// outcome. A session that could not be opened is the job's outcome (the job does not
  /// run).
  std::optional<std::future<JobResult>> Submit(std::string operation, Job job);
  /// As above, the result handed to `done` instead; false when the job was refused (then
  /// `done` is never called).
  bool Submit(std::string operation, Job job, Done done);

  /// Queues a status look (the operation "Status": GS r 1, its paper state into the
  /// record) only when the printer is idle: nothing runs and nothing waits, since an
  /// operation under way tells whether the printer is reached anyway. A look never holds
  /// the connection: it is closed once the look ends and nothing waits, however long the
  /// idle time. False when the look was skipped.
  bool Look(const tasks::StatusOptions& options = {});

  Status Snapshot() const;
  const std::string& Uri() const { return options_.port; }
  const PrinterRecord& Record() const { return record_; }

  /// Refuses new jobs and answers those still waiting with notRun; in the running job the
  /// library call at work ends in its own time, then no call starts but the mode-out (its
  /// outcome is FailedAt::Interrupted at the call it did not start).
  void Stop();

  /// The session factory of a printer served for real: the port that `options.port`
  /// names (a network printer with kDefaultConnectRetries unless its address says), or
  /// with `faults` a new built-in simulated printer that has them.
  static std::unique_ptr<tasks::Session> OpenSession(const tasks::SessionOptions& options,
                                                     const std::vector<SimFault>& faults,
                                                     tasks::Outcome* failure);

 private:
  struct Entry {
    std::string operation;
    Job job;
    Done done;
    bool closeAfter = false;  ///< close the session once it ends and nothing waits
  };
  void Work();
  JobResult RunOnSession(Job& job);
  tasks::Outcome EnsureSession();
  /// Waits for a job or the stop; closes the session once the idle time has passed with
  /// none. False when stopping with nothing left.
  bool WaitForJob(std::unique_lock<std::mutex>& lock);
  void CloseSession();
  /// False for the built-in simulated printer, which is kept: a new one would forget its
  /// changes and blocks.
  bool Closable() const { return options_.port != "sim"; }
  void SetConnection(Connection connection);

  std::atomic<bool> stopCalls_{false};  // the sessions' stop (SessionOptions::stop)
  const tasks::SessionOptions options_;
  const std::vector<SimFault> faults_;
  const SessionFactory sessions_;
  std::unique_ptr<tasks::Session> session_;  // used by the worker only
  const size_t maxWaiting_;
  const std::chrono::milliseconds idleClose_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  bool stopping_ = false;
  std::optional<std::string> running_;
  std::chrono::steady_clock::time_point runningSince_;
  std::optional<Finished> last_;
  Connection connection_ = Connection::Closed;
  PrinterRecord record_;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_SERVED_PRINTER_H
