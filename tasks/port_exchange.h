// One request and its answer straight through a port object, for a request the engine has
// no operation for (the transmit status): bytes left waiting are dropped, the request is
// written, and Reads are joined until one reports the answer complete or the time is up.
#ifndef PALVEX_TASKS_PORT_EXCHANGE_H
#define PALVEX_TASKS_PORT_EXCHANGE_H

#include <cstdint>
#include <functional>
#include <vector>

#include "palvex/port.h"

namespace palvex::tasks {

/// Milliseconds (wrapping 32-bit) and pauses; empty members use the machine's steady
/// clock and a real sleep.
struct ExchangeClock {
  std::function<uint32_t()> now;
  std::function<void(uint32_t ms)> sleep;
};

/// Sends `request` through `port` and joins what Read hands over into `*answer` until a
/// Read returns PALVEX_PORT_OK. PALVEX_SUCCESS then; PALVEX_ERROR_TIMEOUT when `timeoutMs`
/// ran out first (the bytes that did come are in `*answer`); a port failure's result code.
int32_t ExchangeOnPort(IPort& port, const std::vector<uint8_t>& request, uint32_t timeoutMs,
                       const ExchangeClock& clock, std::vector<uint8_t>* answer);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_PORT_EXCHANGE_H
