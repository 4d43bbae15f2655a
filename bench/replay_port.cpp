/*
 * Plays prepared answers back from memory, as a device on the port would send them. Write passes
 * the start of a command to Start, which picks the answer; Read then hands out its blocks piece by
 * piece. Between blocks Read times out until a single 0x06 byte is written. `rest_` lets one
 * command span several writes.
 */
#include "bench/replay_port.h"

#include <cstring>
#include <utility>

namespace bench {

ReplayPort::ReplayPort() : answers_(static_cast<size_t>(Request::Count)) {}

// Call it between exchanges: `current_` may point at the replaced entry, while `block_` and
// `offset_` count in the old blocks.
void ReplayPort::SetAnswer(Request request, Blocks blocks) {
  answers_[static_cast<size_t>(request)] = std::move(blocks);
}

void* ReplayPort::DeletingDestructor(uint32_t /*flags*/) { return this; }

uint32_t ReplayPort::Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t /*timeoutMs*/) {
  *count = 0;
  if (current_ == nullptr || awaitingAck_ || block_ >= current_->size()) {
    return PALVEX_PORT_TIMEOUT;
  }
  const Bytes& block = (*current_)[block_];
  const size_t left = block.size() - offset_;
  const size_t n = left < size ? left : size;
  std::memcpy(buffer, block.data() + offset_, n);
  offset_ += n;
  *count = static_cast<uint32_t>(n);
  // A block of 100 bytes read 64 at a time gives 64 with a timeout, then 36 with OK; the timeout
  // here means that more of the block is left.
  if (offset_ < block.size()) return PALVEX_PORT_TIMEOUT;
  offset_ = 0;
  ++block_;
  if (block_ < current_->size()) {
    awaitingAck_ = true;
  } else {
    current_ = nullptr;
  }
  return PALVEX_PORT_OK;
}

uint32_t ReplayPort::Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                           uint32_t /*timeoutMs*/) {
  *written = count;
  if (rest_ >= count) {
    rest_ -= count;  // the rest of a command that came in several writes
    return PALVEX_PORT_OK;
  }
  Start(bytes, count);
  return PALVEX_PORT_OK;
}

// The start of a command: its kind picks the answer, its length field how many of the
// bytes still to come belong to it.
void ReplayPort::Start(const uint8_t* b, uint32_t count) {
  rest_ = 0;
  const Blocks* answer = nullptr;
  // Leaves `block_` as it is, since Read has already moved it on to the block that comes next.
  if (count == 1 && b[0] == 0x06) {
    if (awaitingAck_) awaitingAck_ = false;
    return;
  }
  if (count >= 2 && b[0] == 0x10 && b[1] == 0x14) {
    answer = &answers_[static_cast<size_t>(Request::SettingMode)];
  } else if (count >= 6 && b[0] == 0x1D && b[2] == 0x49 && (b[1] == 0x28 || b[1] == 0x38)) {
    const bool longField = b[1] == 0x38;
    const uint64_t field =
        longField
            ? (uint64_t{b[3]} | uint64_t{b[4]} << 8 | uint64_t{b[5]} << 16 | uint64_t{b[6]} << 24)
            : (uint64_t{b[3]} | uint64_t{b[4]} << 8);
    const size_t head = longField ? 7 : 5;
    const uint64_t total = head + field;
    // A field of 20 after a head of 5 makes 25 bytes; if 8 came in this write, Write takes the
    // next 17 as the rest and starts no command with them.
    if (total > count) rest_ = total - count;
    // If the write ends with the head, 0 matches no case and no answer is picked.
    const uint8_t function = count > head ? b[head] : 0;
    Request request = Request::Count;
    switch (function) {
      case 49: request = Request::DeviceInfo; break;
      case 50: request = Request::WriteInfo; break;
      case 51: request = Request::StoreBlock; break;
      case 52:
        request =
            count > head + 2 && b[head + 2] == 0x00 ? Request::ReadBlockRaw : Request::ReadBlockHex;
        break;
      case 53: request = Request::DeleteBlock; break;
      case 54: request = Request::BlockList; break;
      default: break;
    }
    if (request != Request::Count) answer = &answers_[static_cast<size_t>(request)];
  }
  if (answer == nullptr || answer->empty()) return;  // the reset, or nothing prepared
  current_ = answer;
  block_ = 0;
  offset_ = 0;
  awaitingAck_ = false;
}

}  // namespace bench
