/*
 * Collects a payload as a list of pieces, each a borrowed view or a few bytes held in the piece,
 * and replays them in the order they were added.
 */
#include "commands/payload.h"

Payload& Payload::Add(ByteSpan bytes) {
  Piece piece;
  piece.borrowed = bytes;
  pieces.push_back(piece);
  return *this;
}

Payload& Payload::AddByte(uint8_t byte) {
  Piece piece;
  piece.held[0] = byte;
  piece.heldSize = 1;
  pieces.push_back(piece);
  return *this;
}

Payload& Payload::AddLittleEndian32(uint32_t value) {
  Piece piece;
  // 0x00000102 becomes 02 01 00 00.
  for (size_t i = 0; i < 4; ++i) piece.held[i] = static_cast<uint8_t>(value >> (8 * i));
  piece.heldSize = 4;
  pieces.push_back(piece);
  return *this;
}

uint64_t Payload::Size() const {
  uint64_t size = 0;
  for (const Piece& piece : pieces) {
    // A borrowed span with a null pointer counts as held with heldSize 0, so it adds nothing,
    // whatever its size says.
    size += piece.borrowed.data != nullptr ? piece.borrowed.size : piece.heldSize;
  }
  return size;
}

void Payload::AppendTo(ByteBuffer& out) const {
  for (const Piece& piece : pieces) {
    if (piece.borrowed.data != nullptr) {
      out.Append(piece.borrowed.data, piece.borrowed.size);
    } else {
      out.Append(piece.held, piece.heldSize);
    }
  }
}
