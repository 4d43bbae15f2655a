// How long an answer may take to arrive: the operation's wait, plus (for an answer that can
// be large) a little time for each answer byte received so far. A printer that keeps an answer going (endless "more blocks
// follow" blocks, a trickle of bytes) falls behind that pace and is given up, while a
// genuine answer on the slowest line palvex supports keeps ahead of it.
#ifndef PALVEX_LINK_ANSWER_PACE_H
#define PALVEX_LINK_ANSWER_PACE_H

#include <cstdint>

#include "platform/clock.h"

/// Time allowed for each answer byte: 4 ms, a floor of 250 bytes/s. A serial line at
/// 9600 baud carries about 960 bytes/s, so a genuine answer on it takes about a quarter of
/// its allowance; the rest covers the printer's pauses between blocks.
constexpr uint32_t kAnswerMsPerByte = 4;

class AnswerPace {
 public:
  /// The answer's receive began at `startMs`; `waitMs` is allowed before any byte.
  AnswerPace(uint32_t startMs, uint32_t waitMs, uint32_t msPerByte)
      : lastMs_(startMs), waitMs_(waitMs), msPerByte_(msPerByte) {}

  /// Whether the time passed by `nowMs` exceeds the allowance for `bytes` received. The
  /// time is summed in 64 bits from call to call, so that an allowance longer than the
  /// 32-bit counter's period is still measured (calls come far more often than that).
  bool Exhausted(uint32_t nowMs, uint64_t bytes) {
    elapsedMs_ += ElapsedMs(lastMs_, nowMs);
    lastMs_ = nowMs;
    return elapsedMs_ > waitMs_ + msPerByte_ * bytes;
  }

  /// A wait of 0 asks for one Read only.
  bool OneRead() const { return waitMs_ == 0; }

 private:
  uint32_t lastMs_;
  uint64_t elapsedMs_ = 0;
  uint64_t waitMs_;
  uint64_t msPerByte_;
};

#endif  // PALVEX_LINK_ANSWER_PACE_H
