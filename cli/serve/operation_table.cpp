/*
 * Tracks operations by id from Start until their answers expire. Start stores the render function,
 * End runs it and stores the answer, and Wait returns what is known, blocking on ended_ for a
 * bounded time if there is no answer yet. entries_ holds running and ended operations, while
 * endedOrder_ lists the ended ones alone, so a running operation is not dropped by age or number.
 * mutex_ guards both.
 */
#include "cli/serve/operation_table.h"

#include <algorithm>
#include <exception>

#include "cli/serve/random_token.h"

namespace palvex::serve {
namespace {

// Stands in for the answer when a render function throws, so that waiters still get one.
HttpAnswer RenderFailed(const std::exception& error) {
  HttpAnswer answer;
  answer.status = 500;
  answer.contentType = "text/plain";
  answer.body = std::string("the server failed: ") + error.what();
  return answer;
}

}  // namespace

OperationTable::OperationTable(OperationLimits limits, Clock now)
    : limits_(limits), now_(std::move(now)) {}

std::string OperationTable::Start(const std::string& owner, std::string operation, size_t printer,
                                  Render render) {
  // 128 random bits: an id tells nothing of the others and cannot be guessed.
  const std::string id = RandomToken().substr(0, 32);
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = now_();
  DropExpired(now);
  entries_[id] = Entry{owner, std::move(operation), printer, std::move(render), now, {}};
  return id;
}

void OperationTable::End(const std::string& id, const JobResult& result) {
  // The render function is moved out and run without the lock, so a slow one holds up no other
  // call.
  Render render;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto entry = entries_.find(id);
    if (entry == entries_.end()) return;
    render = std::move(entry->second.render);
  }
  HttpAnswer answer;
  try {
    answer = render(result);
  } catch (const std::exception& error) {
    answer = RenderFailed(error);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  const auto entry = entries_.find(id);
  // The operation may have been forgotten while its answer was made.
  if (entry == entries_.end()) return;
  entry->second.answer = std::move(answer);
  entry->second.since = now_();  // from now on: when it ended
  endedOrder_.push_back(id);
  // With keptEnded at 32, the 33rd ended operation pushes out the one that ended first.
  while (endedOrder_.size() > limits_.keptEnded) {
    entries_.erase(endedOrder_.front());
    endedOrder_.pop_front();
  }
  ended_.notify_all();
}

void OperationTable::Forget(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(id);
  endedOrder_.erase(std::remove(endedOrder_.begin(), endedOrder_.end(), id), endedOrder_.end());
}

OperationTable::Look OperationTable::Wait(const std::string& id, const std::string& owner,
                                          std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mutex_);
  DropExpired(now_());
  auto entry = entries_.find(id);
  // Another owner's operation looks the same to the caller as an unknown id.
  if (entry == entries_.end() || !SameSecret(entry->second.owner, owner)) return {};
  if (!entry->second.answer && bound.count() > 0 && waiters_ < limits_.maxWaiters && !stopping_) {
    ++waiters_;
    // The entry may go meanwhile (dropped for newer ones): look it up again on each wake.
    ended_.wait_for(lock, bound, [&] {
      entry = entries_.find(id);
      return stopping_ || entry == entries_.end() || entry->second.answer.has_value();
    });
    --waiters_;
    // The predicate also runs at the timeout, so entry is current here even if the map changed
    // during the wait.
    if (entry == entries_.end()) return {};
  }
  return LookAt(entry->second, now_());
}

void OperationTable::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  ended_.notify_all();
}

size_t OperationTable::Waiters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiters_;
}

void OperationTable::DropExpired(std::chrono::steady_clock::time_point now) {
  while (!endedOrder_.empty()) {
    const auto oldest = entries_.find(endedOrder_.front());
    // Ids stand in order of ending, so the first one young enough ends the search. With keptFor at
    // 300 s, an operation that ended 300 s ago goes and one of 299 s stays.
    if (oldest != entries_.end() && now - oldest->second.since < limits_.keptFor) return;
    entries_.erase(endedOrder_.front());
    endedOrder_.pop_front();
  }
}

OperationTable::Look OperationTable::LookAt(const Entry& entry,
                                            std::chrono::steady_clock::time_point now) const {
  Look look;
  look.found = true;
  look.operation = entry.operation;
  look.printer = entry.printer;
  look.answer = entry.answer;
  if (!entry.answer) {
    look.ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - entry.since).count());
  }
  return look;
}

}  // namespace palvex::serve
