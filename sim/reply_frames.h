// The printer's answer frames, and the cutting of long answers into blocks.
#ifndef PALVEX_SIM_REPLY_FRAMES_H
#define PALVEX_SIM_REPLY_FRAMES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/sim_types.h"

namespace palvex::sim {

constexpr uint8_t kStatusLast = 0x40;  // "@": the last or only block
constexpr uint8_t kStatusMore = 0x41;  // "A": more blocks follow after the ACK
constexpr uint8_t kAccepted = 0x30;    // "0"
constexpr uint8_t kRefused = 0x31;     // "1"
/// The most data one length-prefixed frame can announce.
constexpr size_t kMaxPrefixedData = 0xFFFF;

/// A real-time answer: "7", the identifier, the result byte, NUL.
Bytes RealTimeAnswer(uint8_t identifier, uint8_t result);
/// An answer to a write, store or delete: "? ", the result byte, NUL.
Bytes WriteAnswer(uint8_t result);
/// A terminated answer with status bytes: first byte, identifier, status, data, NUL; cut
/// into blocks of at most `blockSize` data bytes (0: one block). Empty data gives one
/// block without data.
std::vector<Bytes> TerminatedBlocks(uint8_t first, uint8_t identifier, const Bytes& data,
                                    size_t blockSize);
/// A length-prefixed answer: first byte, identifier, status, 2-byte length, data; blocks
/// of at most `blockSize` (0 or larger than a frame holds: 65535) data bytes.
std::vector<Bytes> PrefixedBlocks(uint8_t first, uint8_t identifier, const Bytes& data,
                                  size_t blockSize);
/// Upper-case hexadecimal text of `data`, two characters per byte.
Bytes HexText(const Bytes& data);

}  // namespace palvex::sim

#endif  // PALVEX_SIM_REPLY_FRAMES_H
