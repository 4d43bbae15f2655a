// The payload of a framed command as the pieces it is made of. Each piece is copied once,
// straight into the command's bytes, so that a large block is never assembled on the side.
#ifndef PALVEX_COMMANDS_PAYLOAD_H
#define PALVEX_COMMANDS_PAYLOAD_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_buffer.h"
#include "common/byte_span.h"

class Payload {
 public:
  /// Adds the bytes of `bytes` by reference: they must stay valid while the payload is used.
  Payload& Add(ByteSpan bytes);
  /// Adds one byte, held by the payload itself.
  Payload& AddByte(uint8_t byte);
  /// Adds `value` as 4 bytes, least significant first, held by the payload itself.
  Payload& AddLittleEndian32(uint32_t value);

  /// The number of bytes, summed in 64 bits so that no sum of host lengths can wrap.
  uint64_t Size() const;
  /// Appends every piece to `out`, in order.
  void AppendTo(ByteBuffer& out) const;

 private:
  static constexpr size_t kHeldMax = 4;
  struct Piece {
    ByteSpan borrowed;  // data null: the bytes are held
    uint8_t held[kHeldMax] = {};
    size_t heldSize = 0;
  };
  std::vector<Piece> pieces;
};

#endif  // PALVEX_COMMANDS_PAYLOAD_H
