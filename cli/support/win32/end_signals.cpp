#include "cli/support/end_signals.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace palvex::cli {
namespace {

// The console's control events as they came, for the EndSignals that take them. The
// console calls its handler without a context, so this one queue is the process's own, as
// the signal state is on POSIX; it lives from the first EndSignals to the process's end.
struct ControlQueue {
  std::mutex mutex;
  std::condition_variable came;
  std::deque<int> pending;  // SIGINT or SIGTERM, in the order they came
  uint32_t taken = 0;       // the signals some EndSignals takes: the others end the tool
};

ControlQueue& Queue() {
  static ControlQueue queue;
  return queue;
}

// Above every signal number that a console event is taken for (SIGINT, SIGTERM).
constexpr int kSelfSignal = 30;

int SignalOf(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
}

// Runs on a thread the system starts for each event.
BOOL WINAPI OnControl(DWORD event) {
  const int signal = SignalOf(event);
  ControlQueue& queue = Queue();
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    if ((queue.taken & (uint32_t{1} << signal)) == 0) return FALSE;  // the default: end
    queue.pending.push_back(signal);
  }
  queue.came.notify_all();
  // The system ends the process once the handler of a closed console returns (or a few
  // seconds later): waiting here gives the tool that time to leave the setting mode, and
  // the tool's own exit ends this thread.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

// The first pending signal in `mask`, taken from the queue; 0 when there is none.
int TakeOne(ControlQueue& queue, uint32_t mask) {
  for (auto it = queue.pending.begin(); it != queue.pending.end(); ++it) {
    if ((mask & (uint32_t{1} << *it)) != 0) {
      const int signal = *it;
      queue.pending.erase(it);
      return signal;
    }
  }
  return 0;
}

}  // namespace

EndSignals::EndSignals(std::initializer_list<int> signals) {
  for (int signal : signals) mask |= uint32_t{1} << signal;
  ControlQueue& queue = Queue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  if (queue.taken == 0) SetConsoleCtrlHandler(OnControl, TRUE);
  queue.taken |= mask;
}

int EndSignals::Wait() {
  ControlQueue& queue = Queue();
  std::unique_lock<std::mutex> lock(queue.mutex);
  int signal = 0;
  queue.came.wait(lock, [&] { return (signal = TakeOne(queue, mask)) != 0; });
  return signal;
}

int EndSignals::WaitMs(uint32_t ms) {
  ControlQueue& queue = Queue();
  std::unique_lock<std::mutex> lock(queue.mutex);
  int signal = 0;
  queue.came.wait_for(lock, std::chrono::milliseconds(ms),
                      [&] { return (signal = TakeOne(queue, mask)) != 0; });
  return signal;
}

int EndSignals::Take(int* first) {
  ControlQueue& queue = Queue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  int count = 0;
  for (int signal; (signal = TakeOne(queue, mask)) != 0; ++count) {
    if (count == 0 && first != nullptr) *first = signal;
  }
  return count;
}

// The one thread that waits in a tool takes the SIGINT queued for it.
void EndSignals::Wake(std::thread& /*waiter*/) {
  ControlQueue& queue = Queue();
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.pending.push_back(SIGINT);
  }
  queue.came.notify_all();
}

int EndSignals::SelfSignal() { return kSelfSignal; }

void EndSignals::RaiseSelf() {
  ControlQueue& queue = Queue();
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.pending.push_back(kSelfSignal);
  }
  queue.came.notify_all();
}

}  // namespace palvex::cli
