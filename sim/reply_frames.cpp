/*
 * Builds the byte frames of the printer's answers. Long answers are first cut by one shared
 * helper, then each chunk is wrapped in place with its header, whose status tells whether another
 * block follows. Nothing here keeps state, so pacing the blocks by ACK is up to the caller.
 */
#include "sim/reply_frames.h"

#include <algorithm>

namespace palvex::sim {
namespace {

// Cuts `data` into chunks of at most `size` bytes (at least one chunk, maybe empty).
std::vector<Bytes> Chunks(const Bytes& data, size_t size) {
  std::vector<Bytes> chunks;
  if (size == 0) size = data.size();
  size_t at = 0;
  // The body runs once even for empty data, so callers always get a block to frame; 8 bytes at
  // size 4 give two chunks, with no empty third.
  do {
    const size_t n = std::min(size, data.size() - at);
    chunks.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                        data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < data.size());
  return chunks;
}

}  // namespace

Bytes RealTimeAnswer(uint8_t identifier, uint8_t result) {
  return {0x37, identifier, result, 0x00};
}

Bytes WriteAnswer(uint8_t result) { return {0x3F, 0x20, result, 0x00}; }

std::vector<Bytes> TerminatedBlocks(uint8_t first, uint8_t identifier, const Bytes& data,
                                    size_t blockSize) {
  std::vector<Bytes> blocks = Chunks(data, blockSize);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const uint8_t status = i + 1 < blocks.size() ? kStatusMore : kStatusLast;
    Bytes& block = blocks[i];
    block.insert(block.begin(), {first, identifier, status});
    block.push_back(0x00);
  }
  return blocks;
}

std::vector<Bytes> PrefixedBlocks(uint8_t first, uint8_t identifier, const Bytes& data,
                                  size_t blockSize) {
  // The length field has two bytes, so 70000 bytes with blockSize 0 become blocks of 65535 and
  // 4465.
  if (blockSize == 0 || blockSize > kMaxPrefixedData) blockSize = kMaxPrefixedData;
  std::vector<Bytes> blocks = Chunks(data, blockSize);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const uint8_t status = i + 1 < blocks.size() ? kStatusMore : kStatusLast;
    Bytes& block = blocks[i];
    // Taken before the header goes in, so the length counts data only; low byte first, 300 is sent
    // as 0x2C 0x01.
    const size_t n = block.size();
    block.insert(block.begin(), {first, identifier, status, static_cast<uint8_t>(n),
                                 static_cast<uint8_t>(n >> 8)});
  }
  return blocks;
}

Bytes HexText(const Bytes& data) {
  static const char kDigits[] = "0123456789ABCDEF";
  Bytes text;
  text.reserve(data.size() * 2);
  for (uint8_t byte : data) {
    // High nibble first: 0x3A becomes "3A".
    text.push_back(static_cast<uint8_t>(kDigits[byte >> 4]));
    text.push_back(static_cast<uint8_t>(kDigits[byte & 0x0F]));
  }
  return text;
}

}  // namespace palvex::sim
