/*
 * Collects received bytes and runs a small state machine over them to find where each answer ends.
 * Add stores bytes and scans only those not yet looked at; Ready and MsUntilQuiet read the
 * resulting state; Take copies bytes out and, once an answer is finished, resets the state and
 * scans what is left. Indexes count from the first byte not yet handed over, so a Take that leaves
 * an answer unfinished must shift them.
 */
#include "commands/answer_completion.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kRealTimeFirst = 0x37;    // "7"
constexpr uint8_t kDeviceInfoFirst = 0x3F;  // "?"
constexpr uint8_t kPrefixedFirst = 0x53;    // "S"
constexpr uint8_t kPrefixedInfoId = 0x24;   // "$"
constexpr uint8_t kPrefixedBlockId = 0x23;  // "#"

}  // namespace

CAnswerCompletion::CAnswerCompletion(uint32_t quietGapMs) : gapMs_(quietGapMs) {}

void CAnswerCompletion::StartAnswer() {
  scanned_ = 0;
  end_.reset();
  handed_ = 0;
  form_ = Form::Seeking;
  lengthLow_ = 0;
  dataLeft_ = 0;
}

void CAnswerCompletion::ScanFrom(size_t index) {
  const size_t held = Held();
  for (size_t i = index; i < held && !end_; ++i) {
    const uint8_t b = held_[head_ + i];
    switch (form_) {
      case Form::Seeking:
        if (b == kRealTimeFirst || b == kDeviceInfoFirst) form_ = Form::Terminated;
        if (b == kPrefixedFirst) form_ = Form::PrefixedId;
        break;
      case Form::Terminated:
        if (b == 0x00) end_ = i + 1;
        break;
      case Form::PrefixedId:
        if (b == kPrefixedInfoId || b == kPrefixedBlockId) {
          form_ = Form::PrefixedStatus;
        } else {
          form_ = Form::Terminated;
          if (b == 0x00) end_ = i + 1;
        }
        break;
      case Form::PrefixedStatus: form_ = Form::PrefixedLow; break;
      case Form::PrefixedLow:
        lengthLow_ = b;
        form_ = Form::PrefixedHigh;
        break;
      case Form::PrefixedHigh:
        // With low byte 0x2C and high byte 0x01 this gives 44 + 256 = 300 data bytes.
        dataLeft_ = static_cast<size_t>(lengthLow_) + 256u * b;
        form_ = Form::PrefixedData;
        if (dataLeft_ == 0) end_ = i + 1;
        break;
      case Form::PrefixedData: {
        // The counted bytes may hold anything, 0x00 too: skip them in one step.
        const size_t n = std::min(dataLeft_, held - i);
        dataLeft_ -= n;
        // The loop's own ++i supplies the last step. With 3 bytes left at index 5 and all of them
        // held, n is 3, i becomes 7 and the end is 8.
        i += n - 1;
        if (dataLeft_ == 0) end_ = i + 1;
        break;
      }
    }
    scanned_ = i + 1;
  }
}

void CAnswerCompletion::Consume(size_t n) {
  head_ += n;
  if (head_ == held_.size()) {
    held_.clear();
    head_ = 0;
  } else if (head_ > held_.size() - head_) {
    // The bytes moved never outnumber those handed over since the last move.
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

void CAnswerCompletion::Add(const uint8_t* bytes, size_t count, uint32_t nowMs) {
  if (count == 0) return;
  held_.insert(held_.end(), bytes, bytes + count);
  lastByteMs_ = nowMs;
  if (!end_) ScanFrom(scanned_);
}

bool CAnswerCompletion::Ready(uint32_t nowMs) const {
  if (end_) return true;
  const std::optional<uint32_t> quiet = MsUntilQuiet(nowMs);
  return quiet && *quiet == 0;
}

std::optional<uint32_t> CAnswerCompletion::MsUntilQuiet(uint32_t nowMs) const {
  if (end_ || InFrame() || (Held() == 0 && handed_ == 0)) return std::nullopt;
  // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x0000000A is 26 ms.
  const uint32_t quietFor = nowMs - lastByteMs_;
  return quietFor >= gapMs_ ? 0 : gapMs_ - quietFor;
}

CAnswerCompletion::Taken CAnswerCompletion::Take(uint8_t* buffer, size_t size, uint32_t nowMs) {
  // Asked before Consume, which changes the held count that Ready depends on.
  const bool ready = Ready(nowMs);
  const size_t available = end_ ? *end_ : Held();
  const size_t n = std::min(size, available);
  if (n != 0) std::memcpy(buffer, held_.data() + head_, n);
  Consume(n);
  // n may be 0 here: a one-byte status taken before the gap has passed returns {1, false}, and a
  // Take after the gap returns {0, true}.
  const bool complete = ready && n == available;
  if (complete) {
    StartAnswer();
    // Scanning stops at an answer's end, so the bytes beyond it have not been looked at yet.
    ScanFrom(0);
    return {n, true};
  }
  handed_ += n;
  scanned_ -= std::min(scanned_, n);
  if (end_) *end_ -= n;
  return {n, false};
}

void CAnswerCompletion::Restart() {
  StartAnswer();
  ScanFrom(0);
}
