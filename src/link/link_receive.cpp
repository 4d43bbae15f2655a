// The link's receive: reads until the port reports a complete answer, joining the pieces
// that arrive on the way, or until the time-out (or the answer's pace) has run out.
#include <algorithm>

#include "link/answer_pace.h"
#include "link/engine_base.h"
#include "link/port_status.h"
#include "palvex/port.h"

int32_t CEngineBase::Receive(ByteBuffer* out, uint32_t timeoutMs) {
  if (out == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  out->Clear();
  const int32_t result = ReceiveBytes(timeoutMs);
  if (result == PALVEX_SUCCESS) out->Append(receiveBuffer);
  return result;
}

int32_t CEngineBase::ReceiveBytes(uint32_t timeoutMs, bool keep) {
  AnswerPace pace(clock->NowMs(), timeoutMs, 0);
  return ReceivePaced(pace, 0, keep);
}

int32_t CEngineBase::ReceivePaced(AnswerPace& pace, uint64_t before, bool keep) {
  if (port == nullptr) return PALVEX_ERROR_NO_ENGINE;
  if (!keep) receiveBuffer.Clear();
  uint32_t status = PALVEX_PORT_OK;
  for (;;) {
    // Each Read fills a fresh zero-filled stretch behind the bytes kept so far, so that
    // nothing of an earlier read can show through a count that the port over-reports, and
    // the piece needs no copy to join them.
    const size_t kept = receiveBuffer.Size();
    if (kept >= kReadBufferSize) ReserveExpected();
    receiveBuffer.Resize(kept + kReadBufferSize);
    uint32_t count = 0;
    status = port->Read(receiveBuffer.Data() + kept, kReadBufferSize, &count, kPortCallTimeoutMs);
    const bool piece =
        status == PALVEX_PORT_OK || status == PALVEX_PORT_TIMEOUT || status == PALVEX_PORT_NO_DATA;
    receiveBuffer.Resize(kept + (piece ? (count < kReadBufferSize ? count : kReadBufferSize) : 0));
    if (!piece) return MapPortStatus(status);
    // Pieces that never end in a complete answer would otherwise grow without bound.
    if (receiveBuffer.Size() > answerLimit) {
      receiveBuffer.Release();  // nothing of it is kept
      return PALVEX_ERROR_MALFORMED;
    }
    if (status == PALVEX_PORT_OK) break;
    if (pace.OneRead() || pace.Exhausted(clock->NowMs(), before + receiveBuffer.Size())) break;
    clock->SleepMs(kRetryPauseMs);
  }
  if (receiveBuffer.Empty()) status = PALVEX_PORT_TIMEOUT;
  return MapPortStatus(status);
}

void CEngineBase::ReserveExpected() {
  const uint64_t block = expectedBlock < answerLimit ? expectedBlock : answerLimit;
  const uint64_t wanted = block + kReadBufferSize;
  // Only in place of a growth past the storage kept between exchanges: up to that, the
  // buffer grows as usual and keeps what it grew. Past the block already, or more than the
  // host can address: growth goes on as it would without a reservation.
  const size_t size = static_cast<size_t>(wanted);
  const size_t kept = receiveBuffer.Size();
  const size_t held = std::max(receiveBuffer.Capacity(), kKeptReceiveCapacity);
  if (kept + kReadBufferSize <= held) return;
  if (block <= kept || uint64_t{size} != wanted) return;
  receiveBuffer.TryReserve(size);
}

void CEngineBase::DiscardStale() {
  if (port == nullptr) return;
  ByteBuffer scratch;
  scratch.Resize(kReadBufferSize);
  const uint32_t start = clock->NowMs();
  for (uint32_t reads = 0; reads < kDiscardReadLimit; ++reads) {
    uint32_t count = 0;
    const uint32_t status = port->Read(scratch.Data(), kReadBufferSize, &count, kPortCallTimeoutMs);
    const bool piece =
        status == PALVEX_PORT_OK || status == PALVEX_PORT_TIMEOUT || status == PALVEX_PORT_NO_DATA;
    // A failing port shows in the send that follows.
    if (!piece || count == 0) break;
    if (ElapsedMs(start, clock->NowMs()) > kDiscardTimeMs) break;
  }
  unsettled = false;
}
