// A port object whose every answer comes from the fuzz input: statuses, the pieces of an
// answer, and counts that over-report what was delivered. Each call takes its record from
// the input as the call comes. Once the input is used up the printer is gone: Read answers
// "unavailable" and every other call succeeds, so that every operation ends soon (a
// silent printer, which costs a hundred Reads per virtual second, takes a repeated record).
//
// Records:
//   Read           status byte s, then unless s >= 0xF0: a length (one byte, two when
//                  s & 0x04), that many answer bytes, and for s & 0x08 an over-count (two
//                  bytes) added to the count; s & 0x10 reports the count 0xFFFFFFFF;
//                  s & 0x20 gives the same answer to as many more Reads as the next byte
//                  says. s & 0x03: 0 or 1 status 0 (complete), 2 time-out, 3 "no data yet".
//   Write          one byte: below 0xE0 every byte taken; 0xE0-0xE7 busy, nothing taken;
//                  0xE8-0xEB status 0, nothing taken; 0xEC-0xED half taken; 0xEE more
//                  taken than given; 0xEF send aborted.
//   PrepareSend, BeginTransfer, EndTransfer    one byte: below 0xF0 status 0.
// A byte 0xF0-0xFF in any record is a failure status from kFailureStatuses.
#ifndef PALVEX_FUZZ_INPUT_PORT_H
#define PALVEX_FUZZ_INPUT_PORT_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "palvex/port.h"

enum class PortEvent { kRead, kWrite, kPrepareSend, kBeginTransfer, kEndTransfer };

/// Every failure status of the port contract, one unlisted status and the time-out again.
constexpr uint32_t kFailureStatuses[16] = {0x80000000u, 0x80000001u, 0x80000002u, 0x80000003u,
                                           0x80000004u, 0x80000005u, 0x80000006u, 0x80000007u,
                                           0x80000008u, 0x80000009u, 0x8000000Au, 0x8000000Bu,
                                           0x8000000Cu, 0x8000000Du, 0x8000FFFFu, 0x80000003u};

class InputPort final : public IPort {
 public:
  explicit InputPort(FuzzInput& in) : in_(in) {}

  struct Call {
    PortEvent event;
    uint32_t status;
  };
  const std::vector<Call>& Calls() const { return calls_; }
  /// Every byte that a Write reported as taken (at most those given), in order.
  const std::vector<uint8_t>& Written() const { return written_; }

  void* DeletingDestructor(uint32_t /*flags*/) override { return nullptr; }

  uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t /*timeoutMs*/) override {
    if (repeats_ == 0) {
      if (in_.Empty()) return Record(PortEvent::kRead, PALVEX_PORT_UNAVAILABLE);
      const uint8_t s = in_.Byte();
      if (s >= 0xF0) return Record(PortEvent::kRead, kFailureStatuses[s & 0x0F]);
      const size_t length = (s & 0x04) != 0 ? in_.U16() : in_.Byte();
      piece_ = in_.Bytes(length);
      reported_ = static_cast<uint32_t>(piece_.size());
      if ((s & 0x08) != 0) reported_ += static_cast<uint32_t>(in_.U16()) + 1;
      if ((s & 0x10) != 0) reported_ = 0xFFFFFFFFu;
      static constexpr uint32_t kStatuses[4] = {PALVEX_PORT_OK, PALVEX_PORT_OK, PALVEX_PORT_TIMEOUT,
                                                PALVEX_PORT_NO_DATA};
      status_ = kStatuses[s & 0x03];
      repeats_ = 1 + ((s & 0x20) != 0 ? in_.Byte() : 0);
    }
    --repeats_;
    if (!piece_.empty()) std::memcpy(buffer, piece_.data(), std::min<size_t>(piece_.size(), size));
    *count = reported_;
    return Record(PortEvent::kRead, status_);
  }

  uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                 uint32_t /*timeoutMs*/) override {
    const uint8_t w = in_.Empty() ? 0 : in_.Byte();
    uint32_t status = PALVEX_PORT_OK;
    uint32_t taken = count;
    if (w >= 0xF0) {
      status = kFailureStatuses[w & 0x0F];
      taken = 0;
    } else if (w >= 0xEF) {
      status = PALVEX_PORT_ABORTED;
      taken = 0;
    } else if (w == 0xEE) {
      taken = count + 1000;
    } else if (w >= 0xEC) {
      taken = count / 2;
    } else if (w >= 0xE8) {
      taken = 0;
    } else if (w >= 0xE0) {
      status = PALVEX_PORT_BUSY;
      taken = 0;
    }
    written_.insert(written_.end(), bytes, bytes + std::min(taken, count));
    *written = taken;
    return Record(PortEvent::kWrite, status);
  }

  uint32_t PrepareSend() override { return Record(PortEvent::kPrepareSend, Simple()); }
  uint32_t BeginTransfer() override { return Record(PortEvent::kBeginTransfer, Simple()); }
  uint32_t EndTransfer() override { return Record(PortEvent::kEndTransfer, Simple()); }

 private:
  uint32_t Simple() {
    const uint8_t b = in_.Empty() ? 0 : in_.Byte();
    return b >= 0xF0 ? kFailureStatuses[b & 0x0F] : PALVEX_PORT_OK;
  }
  uint32_t Record(PortEvent event, uint32_t status) {
    calls_.push_back(Call{event, status});
    return status;
  }

  FuzzInput& in_;
  // The Read answer being repeated, and how many more Reads get it.
  std::vector<uint8_t> piece_;
  uint32_t reported_ = 0;
  uint32_t status_ = PALVEX_PORT_OK;
  uint32_t repeats_ = 0;
  std::vector<Call> calls_;
  std::vector<uint8_t> written_;
};

#endif  // PALVEX_FUZZ_INPUT_PORT_H
