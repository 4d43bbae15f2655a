/*
 * Jobs from other threads go into a bounded queue; one worker thread takes them out in order, runs
 * each on a session it opens when needed, and hands the result to the job's callback. The queue,
 * the running job, the last result and the connection state are shared under mutex_, while
 * session_ belongs to the worker and needs no lock. Jobs, callbacks and the opening of ports run
 * with mutex_ released, so a slow printer does not hold up Snapshot or Submit.
 */
#include "cli/serve/served_printer.h"

#include <exception>
#include <utility>

#include "sim/sim_printer.h"
#include "tasks/connect_retries.h"

namespace palvex::serve {
namespace {

uint64_t MsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
}

JobResult NotRun() {
  JobResult result;
  result.notRun = true;
  return result;
}

tasks::SessionOptions StoppedBy(tasks::SessionOptions options, const std::atomic<bool>* stop) {
  options.stop = stop;
  return options;
}

}  // namespace

// options_ keeps a pointer to stopCalls_, so the one flag that Stop sets reaches the sessions
// opened with these options. The pointer holds only while this object stays in place.
ServedPrinter::ServedPrinter(tasks::SessionOptions options, std::vector<SimFault> faults,
                             size_t maxWaiting, SessionFactory sessions,
                             std::chrono::milliseconds idleClose)
    : options_(StoppedBy(std::move(options), &stopCalls_)),
      faults_(std::move(faults)),
      sessions_(sessions ? std::move(sessions) : SessionFactory(&ServedPrinter::OpenSession)),
      maxWaiting_(maxWaiting),
      idleClose_(idleClose),
      worker_([this] { Work(); }) {}

// The join comes before any member is destroyed, so the worker can use session_ and the queue
// until it returns.
ServedPrinter::~ServedPrinter() {
  Stop();
  worker_.join();
}

// std::function needs a callable that can be copied, and a promise can only be moved, so the
// callback shares it through a pointer.
std::optional<std::future<JobResult>> ServedPrinter::Submit(std::string operation, Job job) {
  auto promise = std::make_shared<std::promise<JobResult>>();
  std::future<JobResult> future = promise->get_future();
  if (!Submit(std::move(operation), std::move(job),
              [promise](JobResult result) { promise->set_value(std::move(result)); })) {
    return std::nullopt;
  }
  return future;
}

bool ServedPrinter::Submit(std::string operation, Job job, Done done) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The running job has left the queue and does not count: with maxWaiting_ at 2, one runs, two
  // wait and the next is refused.
  if (stopping_ || queue_.size() >= maxWaiting_) return false;
  queue_.push_back(Entry{std::move(operation), std::move(job), std::move(done)});
  wake_.notify_one();
  return true;
}

bool ServedPrinter::Look(const tasks::StatusOptions& options) {
  Job look = [this, options](tasks::Session& session) {
    tasks::PrinterStatus status;
    JobResult result;
    result.outcome = tasks::ReadStatus(session, options, &status);
    if (ContactOf(result) != Contact::NoNews) record_.NotePaper(status.readiness);
    return result;
  };
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || running_ || !queue_.empty()) return false;
  queue_.push_back(Entry{"Status", std::move(look), [](JobResult) {}, true});
  wake_.notify_one();
  return true;
}

// A job shows as waiting or as running, not both, since the worker changes both under one lock.
// Health comes from the record, which is updated before last_ and so can be one job ahead of it.
ServedPrinter::Status ServedPrinter::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Status status;
  status.uri = options_.port;
  status.running = running_;
  if (running_) status.runningMs = MsSince(runningSince_);
  for (const Entry& entry : queue_) status.waiting.push_back(entry.operation);
  status.last = last_;
  status.connection = connection_;
  status.health = record_.HealthNow();
  return status;
}

void ServedPrinter::Stop() {
  std::deque<Entry> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    stopCalls_ = true;
    dropped.swap(queue_);
    wake_.notify_one();
  }
  // Called without mutex_, so that a callback may use this printer again. The swap left queue_
  // empty, so a second Stop answers no job twice.
  for (Entry& entry : dropped) entry.done(NotRun());
}

std::unique_ptr<tasks::Session> ServedPrinter::OpenSession(const tasks::SessionOptions& options,
                                                           const std::vector<SimFault>& faults,
                                                           tasks::Outcome* failure) {
  if (faults.empty()) {
    tasks::SessionOptions withRetries = options;
    withRetries.port = tasks::WithConnectRetries(options.port, kDefaultConnectRetries);
    return tasks::Session::Open(withRetries, failure);
  }
  auto printer = std::make_shared<palvex::sim::SimPrinter>();
  AddSimFaults(faults, printer.get());
  return tasks::Session::OnPort(printer.get(), printer, options, failure);
}

void ServedPrinter::SetConnection(Connection connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  connection_ = connection;
}

tasks::Outcome ServedPrinter::EnsureSession() {
  if (session_) return {};
  SetConnection(Connection::Connecting);
  tasks::Outcome failure;
  session_ = sessions_(options_, faults_, &failure);
  SetConnection(session_ ? Connection::Open : Connection::Closed);
  return failure;
}

void ServedPrinter::CloseSession() {
  SetConnection(Connection::Closed);
  session_.reset();
}

bool ServedPrinter::WaitForJob(std::unique_lock<std::mutex>& lock) {
  const auto ready = [this] { return stopping_ || !queue_.empty(); };
  // The wait gives false only when the idle time passed with neither a job nor a stop.
  if (session_ && Closable() && !wake_.wait_for(lock, idleClose_, ready)) {
    // CloseSession locks mutex_ through SetConnection, so holding it here would deadlock.
    lock.unlock();
    CloseSession();
    lock.lock();
  }
  // A job may have come while the lock was released; the condition is tested before sleeping, so
  // its wake-up is not lost.
  wake_.wait(lock, ready);
  return !queue_.empty();  // stopping with nothing left: false
}

JobResult ServedPrinter::RunOnSession(Job& job) {
  JobResult result;
  result.outcome = EnsureSession();
  if (!result.outcome.Ok()) return result;
  result = job(*session_);
  // A printer on the network or a line that was switched off and on again is reached
  // again through a fresh port. The built-in simulated printer is never reopened, since
  // that would forget its changes and blocks.
  if (Closable() && tasks::PortMayBeGone(result.outcome.result)) CloseSession();
  return result;
}

void ServedPrinter::Work() {
  for (;;) {
    Entry entry;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!WaitForJob(lock)) return;
      entry = std::move(queue_.front());
      queue_.pop_front();
      running_ = entry.operation;
      runningSince_ = std::chrono::steady_clock::now();
    }
    // Opening the session counts towards the outcome's time; waiting in the queue does not.
    const auto start = std::chrono::steady_clock::now();
    JobResult result;
    try {
      result = RunOnSession(entry.job);
    } catch (const std::exception& error) {
      result = JobResult{};
      result.outcome = tasks::Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT,
                                              tasks::FailedAt::Library, entry.operation,
                                              std::string("the server failed: ") + error.what());
    }
    result.outcome.ms = MsSince(start);
    record_.NoteJob(entry.operation, result);
    bool closeNow = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // After a look the session closes even with 5000 ms of idle time; after a submitted job only
      // when that time is 0. A waiting job keeps it open, to be used again.
      closeNow = (idleClose_.count() == 0 || entry.closeAfter) && Closable() && queue_.empty();
      running_.reset();
      // The status keeps no block bytes and no documents.
      Finished finished{entry.operation, {}};
      finished.result.outcome = result.outcome;
      last_ = std::move(finished);
    }
    // With no idle time the printer is let go before the answer: free once the client hears.
    if (closeNow) CloseSession();
    entry.done(std::move(result));
  }
}

}  // namespace palvex::serve
