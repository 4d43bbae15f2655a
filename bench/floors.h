// The floors: what the work of a row costs at the least, done by hand.
#ifndef PALVEX_BENCH_FLOORS_H
#define PALVEX_BENCH_FLOORS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace picojson {
class value;
}

namespace bench {

/// picojson's own parse of the text.
void FloorParse(const std::string& text);
/// picojson's own compact serialize of the value.
std::string FloorSerialize(const picojson::value& value);
/// A fresh buffer of `size` bytes, the bytes copied into it, the buffer freed.
void FloorCopyFresh(const uint8_t* data, size_t size);
/// Hexadecimal text decoded by a 256-entry table into `out` (size / 2 bytes); false for
/// a character that is no digit.
bool FloorHexDecode(const uint8_t* text, size_t size, uint8_t* out);

/// A block received as hexadecimal text: the text copied into a fresh buffer (the
/// port's delivery), the caller's buffer cleared, the text decoded into it by table.
void FloorHexReceive(const uint8_t* text, size_t size, uint8_t* out, size_t outSize);
/// A block received as plain bytes: copied into a fresh buffer, the caller's buffer
/// cleared, the bytes copied into it.
void FloorRawReceive(const uint8_t* data, size_t size, uint8_t* out, size_t outSize);

// Mandated floors: the work that the library's contract itself requires of a row, done
// as plainly as possible. Every Read is handed a new zero-filled buffer of 65791 bytes,
// which the port fills; the bytes are appended to the link's receive buffer, which holds
// one answer block; the parser appends each block's data to its own. Left out: copies
// that the contract's steps describe but the result does not depend on (the parser's data
// copied out once more before the block is made of it, the block made apart from the
// caller's buffer), and the sends of the short exchanges around a row's large one (their
// answers' Reads are in).

/// One answer block: its bytes and where its data lie in them.
struct AnswerBlock {
  const uint8_t* bytes;
  size_t size;
  size_t dataStart;
  size_t dataSize;
};

/// The blocks of an answer whose data follow `header` bytes and precede `trailer` ones.
std::vector<AnswerBlock> AnswerBlocks(const std::vector<std::vector<uint8_t>>& blocks,
                                      size_t header, size_t trailer);

/// The answer taken in as the contract requires it (above), the receive buffer reserved
/// for the largest block and the parser's data for all data: answers the data.
std::vector<uint8_t> MandatedReceive(const std::vector<AnswerBlock>& answer);
/// A block read back: the caller's buffer cleared, the answer taken in, the data copied
/// (plain bytes) or decoded by table (hexadecimal text) into the caller's buffer.
void MandatedGetBlock(const std::vector<AnswerBlock>& answer, bool hex, uint8_t* out,
                      size_t outSize);
/// A command of function 50 or 51 built and sent: its data bytes assembled from `parts`
/// into a fresh buffer, then the command, its `headerSize` header bytes and the data, in
/// another (the port takes it where it lies).
void MandatedCommand(const std::vector<std::pair<const uint8_t*, size_t>>& parts, size_t headerSize,
                     uint8_t* out = nullptr, size_t outSize = 0);

}  // namespace bench

#endif  // PALVEX_BENCH_FLOORS_H
