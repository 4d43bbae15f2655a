// The printer's output: answer pieces, each due at a clock time, read in order.
#ifndef PALVEX_SIM_ANSWER_QUEUE_H
#define PALVEX_SIM_ANSWER_QUEUE_H

#include <cstddef>
#include <cstdint>
#include <deque>

#include "sim/sim_types.h"

namespace palvex::sim {

class AnswerQueue {
 public:
  /// Queues `bytes` behind what is queued, readable from `dueMs` on. `endsBlock`: the
  /// last piece of an answer block, whose last byte is read with status 0. `answer`: a
  /// tag, growing from 1 with each answer (0: untagged).
  void Push(Bytes bytes, uint32_t dueMs, bool endsBlock, uint64_t answer = 0);
  /// Queues a whole block cut into pieces of `pieceSize` bytes (0: one piece), the
  /// first due at `dueMs`, each next `gapMs` later.
  void PushBlock(const Bytes& block, uint32_t dueMs, size_t pieceSize, uint32_t gapMs,
                 uint64_t answer = 0);
  /// Removes the pieces tagged `answer` if none of their bytes has been read; false (and
  /// nothing removed) when some has, or when there are none.
  bool RemoveUnread(uint64_t answer);

  /// Copies the due bytes of the front piece (at most `size`) and gives the port status:
  /// 0 when that ended a block, PALVEX_PORT_TIMEOUT otherwise (also when nothing is due).
  uint32_t Read(uint32_t nowMs, uint8_t* buffer, uint32_t size, uint32_t* count);

  size_t PendingBytes() const;

 private:
  struct Piece {
    Bytes bytes;
    size_t readSoFar;
    uint32_t dueMs;
    bool endsBlock;
    uint64_t answer;  // tag of the answer the piece belongs to
  };
  std::deque<Piece> pieces;
  uint64_t highestRead = 0;
};

}  // namespace palvex::sim

#endif  // PALVEX_SIM_ANSWER_QUEUE_H
