// The working part of every stream port: the system's stream (a channel), read and written
// without blocking past the caller's time-out, with the answer completion on top. The same
// on every system; only the channel differs.
#ifndef PALVEX_PORTS_STREAM_CORE_H
#define PALVEX_PORTS_STREAM_CORE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "commands/answer_completion.h"
#include "palvex/ports/stream_port.h"
#include "ports/stream_channel.h"

namespace palvex::ports::detail {

class StreamCore {
 public:
  using Kind = StreamKind;

  /// Takes `handle` (a file descriptor, made non-blocking here; on Windows a SOCKET or
  /// HANDLE); `close` releases it (default: the system's close for the kind).
  StreamCore(intptr_t handle, Kind kind, uint32_t quietGapMs, std::function<void()> close = {});
  /// Takes `channel`, made by the caller when the system's stream needs a channel of its
  /// own (on Windows a device file opened for overlapped I/O).
  StreamCore(std::unique_ptr<StreamChannel> channel, Kind kind, uint32_t quietGapMs);
  ~StreamCore();
  StreamCore(const StreamCore&) = delete;
  StreamCore& operator=(const StreamCore&) = delete;

  uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs);
  uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written, uint32_t timeoutMs);
  /// A new exchange: restarts the answer completion; the status of a loss, or 0.
  uint32_t PrepareSend();
  /// 0, or the status of the connection's or device's loss.
  uint32_t Lost() const { return lost_; }
  /// The most bytes held at once, received and not yet handed over (at most
  /// kStreamHeldLimit).
  size_t HighestHeld() const { return highestHeld_; }

 private:
  /// Takes the bytes the system holds now into the completion, up to kStreamHeldLimit
  /// held; false when the last read found end of file on a device (nothing more yet).
  bool Drain();
  bool Full() const { return completion_.Held() >= kStreamHeldLimit; }
  /// Waits up to `ms` for bytes (or a hang-up).
  void WaitReadable(uint32_t ms, bool atEndOfFile);

  std::unique_ptr<StreamChannel> channel_;
  Kind kind_;
  CAnswerCompletion completion_;
  std::vector<uint8_t> chunk_;
  uint32_t lost_ = 0;
  uint32_t lastAddMs_ = 0;
  size_t highestHeld_ = 0;
};

}  // namespace palvex::ports::detail

#endif  // PALVEX_PORTS_STREAM_CORE_H
