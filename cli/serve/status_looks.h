// The web server's status looks: one round over its printers at the start and then every
// interval, each look queued on the printer's worker like any operation and skipped while
// the printer is busy (ServedPrinter::Look). The page and the metrics read what the looks
// found from the printers' records, so that neither of them ever waits for a printer.
#ifndef PALVEX_CLI_SERVE_STATUS_LOOKS_H
#define PALVEX_CLI_SERVE_STATUS_LOOKS_H

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/serve/served_printer.h"

namespace palvex::serve {

/// Asks each printer for a look; the number of looks queued (busy printers are skipped).
size_t LookRound(const std::vector<std::unique_ptr<ServedPrinter>>& printers);

class StatusLooks {
 public:
  /// Looks at `printers` (which must outlive this) every `interval`; none with 0.
  StatusLooks(const std::vector<std::unique_ptr<ServedPrinter>>& printers,
              std::chrono::milliseconds interval);
  /// Stops, then waits for the round under way (which only queues).
  ~StatusLooks();
  StatusLooks(const StatusLooks&) = delete;
  StatusLooks& operator=(const StatusLooks&) = delete;

  /// No further round starts.
  void Stop();

 private:
  void Run();

  const std::vector<std::unique_ptr<ServedPrinter>>& printers_;
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_STATUS_LOOKS_H
