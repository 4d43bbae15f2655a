/*
 * Runs rounds of looks on a thread of its own, which sleeps between them on a condition variable
 * that shares its mutex with the stop flag.
 */
#include "cli/serve/status_looks.h"

namespace palvex::serve {

size_t LookRound(const std::vector<std::unique_ptr<ServedPrinter>>& printers) {
  size_t queued = 0;
  for (const auto& printer : printers) queued += printer->Look() ? 1 : 0;
  return queued;
}

StatusLooks::StatusLooks(const std::vector<std::unique_ptr<ServedPrinter>>& printers,
                         std::chrono::milliseconds interval)
    : printers_(printers), interval_(interval) {
  if (interval_.count() > 0) thread_ = std::thread([this] { Run(); });
}

StatusLooks::~StatusLooks() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void StatusLooks::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  wake_.notify_one();
}

void StatusLooks::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // Unlocked during the round, so that Stop need not wait for it to get the mutex.
    lock.unlock();
    LookRound(printers_);
    lock.lock();
    // The flag is checked before sleeping, so a Stop during the round ends the loop without
    // another interval's wait.
    wake_.wait_for(lock, interval_, [this] { return stopping_; });
  }
}

}  // namespace palvex::serve
