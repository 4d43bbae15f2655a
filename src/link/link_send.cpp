// The link's send: writes bytes through the port in pieces of at most kMaxWriteCount,
// retrying while the port is busy until the time-out has passed.
#include "link/engine_base.h"
#include "link/port_status.h"
#include "palvex/port.h"

int32_t CEngineBase::Send(const ByteBuffer& bytes, uint32_t timeoutMs) {
  return SendBytes(bytes, timeoutMs);
}

int32_t CEngineBase::SendBytes(const ByteBuffer& bytes, uint32_t timeoutMs) {
  if (port == nullptr || bytes.Empty()) return PALVEX_ERROR_NO_ENGINE;
  const uint32_t prepared = port->PrepareSend();
  if (prepared != PALVEX_PORT_OK) return MapPortStatus(prepared);

  receiveBuffer.Clear();
  const size_t size = bytes.Size();
  size_t sent = 0;
  uint32_t start = clock->NowMs();
  for (;;) {
    const size_t remaining = size - sent;
    const uint32_t given =
        remaining < kMaxWriteCount ? static_cast<uint32_t>(remaining) : kMaxWriteCount;
    uint32_t taken = 0;
    const uint32_t status = port->Write(bytes.Data() + sent, given, &taken, kPortCallTimeoutMs);
    // A port that claims more than it was given would move the index past the data.
    if (taken > given) taken = given;
    sent += taken;

    const bool progress = taken != 0;
    if (status == PALVEX_PORT_OK && progress) {
      if (sent >= size) return PALVEX_SUCCESS;
      start = clock->NowMs();
      continue;
    }
    // PALVEX_PORT_OK without a byte taken counts as busy: otherwise a port that takes nothing
    // would keep this loop going for ever.
    const bool busy = status == PALVEX_PORT_BUSY || status == PALVEX_PORT_OK;
    // A busy answer that still took the last bytes leaves nothing to retry: the send is
    // done, however long that Write lasted.
    if (busy && sent >= size) return PALVEX_SUCCESS;
    if (!busy && status != PALVEX_PORT_ABORTED) return MapPortStatus(status);
    if (ElapsedMs(start, clock->NowMs()) > timeoutMs) return MapPortStatus(PALVEX_PORT_TIMEOUT);
    if (!busy) return MapPortStatus(PALVEX_PORT_ABORTED);
    clock->SleepMs(kRetryPauseMs);
  }
}
