#include "tasks/port_exchange.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "palvex/ports/stream_port.h"

namespace palvex::tasks {
namespace {

// A port's Read and Write wait up to this long themselves; between attempts the exchange
// pauses briefly, so that a port that returns at once is not asked in a tight loop.
constexpr uint32_t kPortWaitMs = 100;
constexpr uint32_t kPauseMs = 10;
// Bytes left from an earlier exchange are dropped in at most this many Reads.
constexpr int kMostDropReads = 64;

uint32_t MachineNowMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class Timer {
 public:
  Timer(const ExchangeClock& clock, uint32_t timeoutMs)
      : clock(clock), timeoutMs(timeoutMs), start(Now()) {}
  uint32_t Now() const { return clock.now ? clock.now() : MachineNowMs(); }
  uint32_t LeftMs() const {
    const uint32_t elapsed = Now() - start;  // unsigned: the counter's wrap does no harm
    return elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
  }
  void Pause() const {
    const uint32_t ms = std::min(kPauseMs, LeftMs());
    if (ms == 0) return;
    if (clock.sleep) {
      clock.sleep(ms);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
  }
  uint32_t PortWaitMs() const { return std::max<uint32_t>(1, std::min(kPortWaitMs, LeftMs())); }

 private:
  const ExchangeClock& clock;
  uint32_t timeoutMs;
  uint32_t start;
};

void DropWaiting(IPort& port) {
  uint8_t buffer[256];
  for (int reads = 0; reads < kMostDropReads; ++reads) {
    uint32_t count = 0;
    const uint32_t status = port.Read(buffer, sizeof buffer, &count, 0);
    if (count == 0 || (status != PALVEX_PORT_OK && status != PALVEX_PORT_TIMEOUT)) return;
  }
}

int32_t Send(IPort& port, const std::vector<uint8_t>& request, const Timer& timer) {
  uint32_t status = port.PrepareSend();
  if (status != PALVEX_PORT_OK) return ports::ResultOfPortStatus(status);
  size_t sent = 0;
  while (sent < request.size()) {
    uint32_t written = 0;
    // A Write takes at most a 32-bit count; a longer rest goes in the next ones.
    const uint32_t chunk = static_cast<uint32_t>(
        std::min<size_t>(request.size() - sent, std::numeric_limits<uint32_t>::max()));
    status = port.Write(request.data() + sent, chunk, &written, timer.PortWaitMs());
    sent += std::min<size_t>(written, request.size() - sent);
    if (status == PALVEX_PORT_OK && written > 0) continue;
    if (status != PALVEX_PORT_OK && status != PALVEX_PORT_BUSY)
      return ports::ResultOfPortStatus(status);
    if (timer.LeftMs() == 0) return PALVEX_ERROR_TIMEOUT;
    timer.Pause();
  }
  return PALVEX_SUCCESS;
}

}  // namespace

int32_t ExchangeOnPort(IPort& port, const std::vector<uint8_t>& request, uint32_t timeoutMs,
                       const ExchangeClock& clock, std::vector<uint8_t>* answer) {
  answer->clear();
  const Timer timer(clock, timeoutMs);
  DropWaiting(port);
  const int32_t sent = Send(port, request, timer);
  if (sent != PALVEX_SUCCESS) return sent;
  uint8_t buffer[256];
  for (;;) {
    uint32_t count = 0;
    const uint32_t status = port.Read(buffer, sizeof buffer, &count, timer.PortWaitMs());
    const bool more = status == PALVEX_PORT_TIMEOUT || status == PALVEX_PORT_NO_DATA;
    if (status != PALVEX_PORT_OK && !more) return ports::ResultOfPortStatus(status);
    answer->insert(answer->end(), buffer, buffer + std::min<uint32_t>(count, sizeof buffer));
    if (status == PALVEX_PORT_OK) return PALVEX_SUCCESS;
    if (timer.LeftMs() == 0) return PALVEX_ERROR_TIMEOUT;
    timer.Pause();
  }
}

}  // namespace palvex::tasks
