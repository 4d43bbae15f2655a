/*
 * Plays back queued output by the clock. Push and PushBlock append pieces; Read takes from the
 * front piece and gives at most one piece per call, so a piece that is due waits behind an earlier
 * one that is not. Read also records the highest tag read, by which RemoveUnread tells whether an
 * answer has already begun.
 */
#include "sim/answer_queue.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "palvex/port.h"

namespace palvex::sim {

void AnswerQueue::Push(Bytes bytes, uint32_t dueMs, bool endsBlock, uint64_t answer) {
  pieces.push_back({std::move(bytes), 0, dueMs, endsBlock, answer});
}

void AnswerQueue::PushBlock(const Bytes& block, uint32_t dueMs, size_t pieceSize, uint32_t gapMs,
                            uint64_t answer) {
  // An empty block also comes here, so its end is still queued.
  if (pieceSize == 0 || pieceSize >= block.size()) {
    Push(block, dueMs, true, answer);
    return;
  }
  // A block of 10 bytes with pieceSize 4 becomes pieces of 4, 4 and 2 bytes; with dueMs 100 and
  // gapMs 50 they fall due at 100, 150 and 200, and the last has endsBlock set.
  for (size_t at = 0; at < block.size(); at += pieceSize, dueMs += gapMs) {
    const size_t n = std::min(pieceSize, block.size() - at);
    Push(Bytes(block.begin() + static_cast<std::ptrdiff_t>(at),
               block.begin() + static_cast<std::ptrdiff_t>(at + n)),
         dueMs, at + n == block.size(), answer);
  }
}

bool AnswerQueue::RemoveUnread(uint64_t answer) {
  // Pieces are read in order and tags grow, so reading has begun on every tag up to the
  // highest one read from.
  if (answer == 0 || answer <= highestRead) return false;
  const size_t before = pieces.size();
  for (auto it = pieces.begin(); it != pieces.end();) {
    it = it->answer == answer ? pieces.erase(it) : it + 1;
  }
  return pieces.size() != before;
}

uint32_t AnswerQueue::Read(uint32_t nowMs, uint8_t* buffer, uint32_t size, uint32_t* count) {
  *count = 0;
  if (pieces.empty()) return PALVEX_PORT_TIMEOUT;
  Piece& front = pieces.front();
  // Due when the wrapping difference is not negative: the counter may wrap meanwhile.
  if (static_cast<int32_t>(nowMs - front.dueMs) < 0) return PALVEX_PORT_TIMEOUT;
  const size_t left = front.bytes.size() - front.readSoFar;
  const size_t n = std::min<size_t>(left, size);
  if (n != 0) std::memcpy(buffer, front.bytes.data() + front.readSoFar, n);
  *count = static_cast<uint32_t>(n);
  front.readSoFar += n;
  if (n != 0 && front.answer > highestRead) highestRead = front.answer;
  if (front.readSoFar < front.bytes.size()) return PALVEX_PORT_TIMEOUT;
  // Copied first, as pop_front destroys the piece that `front` refers to.
  const bool endsBlock = front.endsBlock;
  pieces.pop_front();
  return endsBlock ? PALVEX_PORT_OK : PALVEX_PORT_TIMEOUT;
}

size_t AnswerQueue::PendingBytes() const {
  size_t total = 0;
  for (const Piece& piece : pieces) total += piece.bytes.size() - piece.readSoFar;
  return total;
}

}  // namespace palvex::sim
