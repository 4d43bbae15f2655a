// The printer operations that API calls started, so that a call waits only a short while
// for its printer and the client fetches the answer later (GET /api/operations/ID). An
// operation belongs to the session that started it; once it has ended its answer is kept
// for a bounded time and only for the latest few operations. Thread-safe.
#ifndef PALVEX_CLI_SERVE_OPERATION_TABLE_H
#define PALVEX_CLI_SERVE_OPERATION_TABLE_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/serve/job_result.h"

namespace palvex::serve {

/// An HTTP answer held until it is fetched: what the call would have answered at once.
struct HttpAnswer {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;  ///< beside Content-Type
  std::string body;
};

/// How much the table keeps, and how many calls may wait at once.
struct OperationLimits {
  size_t keptEnded = 32;              ///< ended operations kept, the latest
  std::chrono::seconds keptFor{300};  ///< how long an ended one is kept
  size_t maxWaiters = 8;              ///< calls that may wait at once; more do not
};

class OperationTable {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  /// Makes the answer of an operation from its job's result; called once, when it ends.
  using Render = std::function<HttpAnswer(const JobResult&)>;

  /// What Wait found.
  struct Look {
    bool found = false;     ///< false: no such operation of that owner
    std::string operation;  ///< its name, e.g. "GetBlockData"
    size_t printer = 0;
    uint64_t ms = 0;                   ///< since it started (while it has not ended)
    std::optional<HttpAnswer> answer;  ///< once it has ended
  };

  explicit OperationTable(OperationLimits limits = {}, Clock now = &std::chrono::steady_clock::now);

  /// A new operation of `owner` (a session id) on printer `printer`; its id, random.
  std::string Start(const std::string& owner, std::string operation, size_t printer, Render render);
  /// The job of operation `id` ended with `result`: its answer is made and waiters wake.
  void End(const std::string& id, const JobResult& result);
  /// Drops an operation whose job was never queued.
  void Forget(const std::string& id);

  /// Operation `id` if `owner` started it, waiting up to `bound` for it to end. No wait
  /// when `maxWaiters` calls wait already or the table stops, so that waiting calls never
  /// take every HTTP thread.
  Look Wait(const std::string& id, const std::string& owner, std::chrono::milliseconds bound);

  /// Ends every wait at once, and those to come.
  void Stop();

  /// Calls waiting in Wait right now.
  size_t Waiters() const;

 private:
  struct Entry {
    std::string owner;
    std::string operation;
    size_t printer = 0;
    Render render;
    std::chrono::steady_clock::time_point since;
    std::optional<HttpAnswer> answer;
  };
  void DropExpired(std::chrono::steady_clock::time_point now);  // mutex_ held
  Look LookAt(const Entry& entry, std::chrono::steady_clock::time_point now) const;

  const OperationLimits limits_;
  const Clock now_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::map<std::string, Entry> entries_;
  std::deque<std::string> endedOrder_;  // ids of ended operations, oldest first
  size_t waiters_ = 0;
  bool stopping_ = false;
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_OPERATION_TABLE_H
