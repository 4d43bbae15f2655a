#include "cli/serve/served_printer.h"

#include <exception>
#include <utility>

namespace palvex::serve {
namespace {

uint64_t MsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
}

Outcome NotRun() {
  Outcome outcome = Outcome::Failed(PALVEX_SUCCESS, "", "not run: the server is stopping");
  outcome.notRun = true;
  return outcome;
}

}  // namespace

ServedPrinter::ServedPrinter(std::string uri, std::vector<SimFault> faults, size_t maxWaiting)
    : link_(std::move(uri), std::move(faults)), maxWaiting_(maxWaiting), worker_([this] { Work(); }) {}

ServedPrinter::~ServedPrinter() {
  Stop();
  worker_.join();
}

std::optional<std::future<Outcome>> ServedPrinter::Submit(std::string operation, Job job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || queue_.size() >= maxWaiting_) return std::nullopt;
  queue_.push_back(Entry{std::move(operation), std::move(job), {}});
  std::future<Outcome> future = queue_.back().promise.get_future();
  wake_.notify_one();
  return future;
}

ServedPrinter::Status ServedPrinter::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Status status;
  status.uri = link_.Uri();
  status.running = running_;
  if (running_) status.runningMs = MsSince(runningSince_);
  for (const Entry& entry : queue_) status.waiting.push_back(entry.operation);
  status.last = last_;
  return status;
}

void ServedPrinter::Stop() {
  std::deque<Entry> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    wake_.notify_one();
  }
  for (Entry& entry : dropped) entry.promise.set_value(NotRun());
}

void ServedPrinter::Work() {
  for (;;) {
    Entry entry;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, nothing left
      entry = std::move(queue_.front());
      queue_.pop_front();
      running_ = entry.operation;
      runningSince_ = std::chrono::steady_clock::now();
    }
    const auto start = std::chrono::steady_clock::now();
    Outcome outcome;
    try {
      outcome = link_.Open();
      if (outcome.Ok()) {
        outcome = entry.job(link_.Engine());
        if (link_.ShouldReopenAfter(outcome.result)) link_.Close();
      }
    } catch (const std::exception& error) {
      outcome = Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, entry.operation,
                                std::string("the server failed: ") + error.what());
    }
    outcome.ms = MsSince(start);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_.reset();
      Finished finished{entry.operation, outcome};
      finished.outcome.bytes.clear();  // the status keeps no block bytes
      finished.outcome.json.clear();
      last_ = std::move(finished);
    }
    entry.promise.set_value(std::move(outcome));
  }
}

}  // namespace palvex::serve
