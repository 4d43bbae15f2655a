// Where an answer ends in a byte stream. A stream port (TCP, serial line, device file)
// has no message boundaries, yet the engine ends a receive only on a Read with status 0;
// this reader tells the port when the bytes it holds end a complete answer.
//
// Answer forms, recognised by their first byte (bytes before it are carried along, as
// the real-time reply parser skips them):
//   "7" (0x37) or "?" (0x3F) ...      ends with the first 0x00 after the first byte
//   "S" (0x53), "$" or "#", status, 2-byte little-endian length n, n data bytes
//                                     ends after its n counted bytes (0x00 may occur)
//   "S" followed by anything else     ends as the terminated forms do
// Bytes that start no such form (a one-byte status answer, noise) end the answer once
// the line has stayed quiet for the gap. An unfinished frame never ends on the gap: an
// answer that arrives in pieces with long pauses is still joined whole.
//
// Pure: time comes in as arguments (milliseconds, wrapping 32-bit), nothing blocks.
#ifndef PALVEX_COMMANDS_ANSWER_COMPLETION_H
#define PALVEX_COMMANDS_ANSWER_COMPLETION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CAnswerCompletion {
 public:
  static constexpr uint32_t kDefaultQuietGapMs = 50;

  explicit CAnswerCompletion(uint32_t quietGapMs = kDefaultQuietGapMs);

  /// Bytes received at `nowMs`, in order.
  void Add(const uint8_t* bytes, size_t count, uint32_t nowMs);

  /// True when Take would end an answer now: the bytes held reach the end of a frame, or
  /// they (with those handed over before) start no frame and the gap has passed.
  bool Ready(uint32_t nowMs) const;

  struct Taken {
    size_t count;   ///< bytes copied
    bool complete;  ///< they end the answer
  };
  /// Copies at most `size` held bytes of the current answer, never past its end. After an
  /// answer has ended, the bytes held beyond it begin the next one.
  Taken Take(uint8_t* buffer, size_t size, uint32_t nowMs);

  /// Milliseconds from `nowMs` until the gap ends the bytes of no known form; nothing
  /// when only further bytes can end the answer (or nothing is held).
  std::optional<uint32_t> MsUntilQuiet(uint32_t nowMs) const;

  /// A new exchange begins: the part of an unfinished answer handed over already is
  /// forgotten, and the bytes still held are looked at as the start of a new answer.
  void Restart();

  /// Bytes received and not yet handed over.
  size_t Held() const { return held_.size() - head_; }

 private:
  enum class Form {
    Seeking,
    Terminated,
    PrefixedId,
    PrefixedStatus,
    PrefixedLow,
    PrefixedHigh,
    PrefixedData
  };

  void ScanFrom(size_t index);
  /// Drops the first `n` held bytes.
  void Consume(size_t n);
  void StartAnswer();
  bool InFrame() const { return form_ != Form::Seeking; }

  uint32_t gapMs_;
  // The bytes held are held_[head_..]: a Take moves the head instead of the bytes behind
  // it, and the storage is compacted only once the part handed over outweighs the rest.
  std::vector<uint8_t> held_;
  size_t head_ = 0;
  size_t scanned_ = 0;         // held bytes looked at so far (counted from the head)
  std::optional<size_t> end_;  // index from the head just past the answer's end
  size_t handed_ = 0;          // bytes of the current answer handed over already
  Form form_ = Form::Seeking;
  uint8_t lengthLow_ = 0;
  size_t dataLeft_ = 0;
  uint32_t lastByteMs_ = 0;
};

#endif  // PALVEX_COMMANDS_ANSWER_COMPLETION_H
