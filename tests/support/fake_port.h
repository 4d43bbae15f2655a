// A scripted port for tests: plays back what the printer answers and records every call.
//
// Usage:
//   auto clock = MakeVirtualClock();
//   FakePort port(clock);
//   port.QueueRead({PALVEX_PORT_TIMEOUT, {0x37, 0x42}});         // a first piece, more to come
//   port.QueueRead({PALVEX_PORT_OK, {0x41, 0x00}});              // the rest; the receive ends
//   port.QueueRead(ReadStep(PALVEX_PORT_OK, {0x0C}).AfterWrite(300));  // arrives 300 ms after
//                                                                // the latest Write
//   port.QueueWrite({PALVEX_PORT_BUSY, 0});                      // first Write: busy, takes 0
//   port.QueueWrite(WriteStep(PALVEX_PORT_OK).Lasting(250));     // next one takes 250 ms
//   port.QueueStatus(FakePort::Slot::PrepareSend, PALVEX_PORT_STATE);
//   CEngineBase link(&port, clock);
//   ... run the link ...
//   port.Written();                       // every byte that Write took, in order
//   port.CallsTo(FakePort::Slot::Read);   // each with its arguments and virtual time
//
// Each Read takes the next read step. A step gated with AfterWrite(ms) stays in the script
// until `ms` have passed since the latest Write ended (since construction while none came);
// until then Read answers PALVEX_PORT_TIMEOUT with nothing. With the read script empty,
// Read answers PALVEX_PORT_TIMEOUT with count 0, like a silent printer. Write takes
// everything with status 0 unless a write step says otherwise; PrepareSend, BeginTransfer
// and EndTransfer answer 0 unless a status is queued for them. SetReadAdvanceMs(ms) makes
// every Read move the clock on by `ms` (a port that waits inside Read); the call is
// recorded at the time it began, and a gated step is judged at the time it ends.
#ifndef PALVEX_TESTS_SUPPORT_FAKE_PORT_H
#define PALVEX_TESTS_SUPPORT_FAKE_PORT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/byte_buffer.h"
#include "palvex/port.h"
#include "support/virtual_clock.h"

/// What one Read answers: the status, the bytes it copies (at most the buffer's size) and
/// the count it reports (the number of bytes unless Count() says otherwise).
struct ReadStep {
  ReadStep(uint32_t status, ByteBuffer bytes = {}) : status(status), bytes(std::move(bytes)) {}

  /// Reports `reported` as the count, whatever was copied.
  ReadStep& Count(uint32_t reported) {
    count = reported;
    return *this;
  }
  /// Holds the step back until `ms` after the latest Write.
  ReadStep& AfterWrite(uint32_t ms) {
    afterWriteMs = ms;
    return *this;
  }

  uint32_t status;
  ByteBuffer bytes;
  std::optional<uint32_t> count;
  std::optional<uint32_t> afterWriteMs;
};

/// What one Write answers: the status and the count it reports taken (all it was given
/// unless `taken` is set; a value above the count given is reported as it stands).
struct WriteStep {
  WriteStep(uint32_t status = PALVEX_PORT_OK) : status(status) {}
  WriteStep(uint32_t status, uint32_t taken) : status(status), taken(taken) {}

  /// The Write call itself lasts `ms` (a port that waits inside Write).
  WriteStep& Lasting(uint32_t ms) {
    lastingMs = ms;
    return *this;
  }

  uint32_t status;
  std::optional<uint32_t> taken;
  uint32_t lastingMs = 0;
};

class FakePort final : public IPort {
 public:
  enum class Slot { DeletingDestructor, Read, Write, PrepareSend, BeginTransfer, EndTransfer };

  /// One recorded call. Fields that a slot has no use for stay 0 or empty.
  struct Call {
    explicit Call(Slot slot) : slot(slot) {}
    Slot slot;
    uint32_t atMs = 0;          ///< virtual time of the call, ms since the clock's start
    uint32_t size = 0;          ///< Read: buffer size; Write: count given
    uint32_t countOnEntry = 0;  ///< Read/Write: *count as the caller set it
    uint32_t timeoutMs = 0;     ///< Read/Write
    bool bufferZeroed = false;  ///< Read: the buffer held only zero bytes on entry
    ByteBuffer bytes;           ///< Write: the bytes given; Read: the bytes copied
    uint32_t reported = 0;      ///< Read/Write: the count stored
    uint32_t status = 0;        ///< what the call returned
  };

  explicit FakePort(std::shared_ptr<VirtualClock> clock);

  // The script.
  FakePort& QueueRead(ReadStep step);
  FakePort& QueueWrite(WriteStep step);
  /// For PrepareSend, BeginTransfer and EndTransfer: the status of their next call.
  FakePort& QueueStatus(Slot slot, uint32_t status);
  void SetReadAdvanceMs(uint32_t ms) { readAdvanceMs = ms; }
  size_t PendingReads() const { return reads.size(); }

  // The record.
  const std::vector<Call>& Calls() const { return calls; }
  std::vector<Call> CallsTo(Slot slot) const;
  size_t CountOf(Slot slot) const;
  /// Every byte that Write calls took, in order.
  const ByteBuffer& Written() const { return writtenBytes; }

  // IPort.
  void* DeletingDestructor(uint32_t flags) override;
  uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) override;
  uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                 uint32_t timeoutMs) override;
  uint32_t PrepareSend() override;
  uint32_t BeginTransfer() override;
  uint32_t EndTransfer() override;

 private:
  uint32_t StatusCall(Slot slot);
  uint32_t Now() const { return clock->Elapsed(); }

  std::shared_ptr<VirtualClock> clock;
  std::deque<ReadStep> reads;
  std::deque<WriteStep> writes;
  std::array<std::deque<uint32_t>, 6> statuses;
  uint32_t readAdvanceMs = 0;
  uint32_t lastWriteAtMs;
  std::vector<Call> calls;
  ByteBuffer writtenBytes;
};

#endif  // PALVEX_TESTS_SUPPORT_FAKE_PORT_H
