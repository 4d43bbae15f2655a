/*
 * Runs a call on a worker thread while the calling thread keeps a progress line on stderr. The two
 * meet in an Outcome on the caller's stack, guarded by its mutex; the join before return keeps it
 * alive for the worker. Without a terminal the call runs directly.
 */
#include "cli/support/waiting.h"

#include "cli/console/console.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace palvex::cli {
namespace {

constexpr auto kQuietPeriod = std::chrono::seconds(1);
constexpr auto kRefresh = std::chrono::milliseconds(250);

struct Outcome {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int32_t result = 0;
  std::exception_ptr error;
};

}  // namespace

int32_t RunWaiting(const std::string& what, const std::function<int32_t()>& call) {
  if (!ErrorIsTerminal()) return call();

  Outcome outcome;
  std::thread worker([&outcome, &call] {
    int32_t result = 0;
    std::exception_ptr error;
    try {
      result = call();
    } catch (...) {
      // An exception leaving the thread function would end the process, so it is carried over to
      // the caller.
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(outcome.mutex);
    outcome.result = result;
    outcome.error = error;
    outcome.finished = true;
    outcome.done.notify_one();
  });

  const auto start = std::chrono::steady_clock::now();
  bool shown = false;
  {
    std::unique_lock<std::mutex> lock(outcome.mutex);
    std::chrono::milliseconds wait = kQuietPeriod;
    // The predicate also covers a call that finished before this wait began.
    while (!outcome.done.wait_for(lock, wait, [&outcome] { return outcome.finished; })) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
          std::chrono::steady_clock::now() - start);
      std::fprintf(stderr, "\r%s: waiting for the printer, %lld s ", what.c_str(),
                   static_cast<long long>(seconds.count()));
      std::fflush(stderr);
      shown = true;
      wait = kRefresh;
    }
  }
  worker.join();
  if (shown) {
    // Clear the line so that what follows starts on a clean one.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(what.size() + 40), "");
    std::fflush(stderr);
  }
  if (outcome.error) std::rethrow_exception(outcome.error);
  return outcome.result;
}

}  // namespace palvex::cli
