/*
 * Does by hand the parsing, copying, decoding and assembling that measured operations are compared
 * with. The hexadecimal floors share FloorHexDecode and its lookup table. MandatedGetBlock runs
 * MandatedReceive over the views that AnswerBlocks makes, then decodes or copies the data. Results
 * pass through DoNotOptimize, often with ClobberMemory, so that the compiler cannot drop work
 * whose result nobody reads.
 */
#include "bench/floors.h"

#include <benchmark/benchmark.h>
#include <picojson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace bench {
namespace {

// Has its high four bits set, which a digit's value of 0 to 15 leaves clear; FloorHexDecode tests
// for that.
constexpr uint8_t kNoDigit = 0xFF;

std::array<uint8_t, 256> MakeDigitTable() {
  std::array<uint8_t, 256> table{};
  table.fill(kNoDigit);
  for (int c = '0'; c <= '9'; ++c) table[static_cast<size_t>(c)] = static_cast<uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c)
    table[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c)
    table[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a' + 10);
  return table;
}

const std::array<uint8_t, 256> kDigits = MakeDigitTable();

}  // namespace

// The value is destroyed on return, so freeing the parsed tree counts towards the floor as well.
void FloorParse(const std::string& text) {
  picojson::value value;
  std::string error;
  picojson::parse(value, text.begin(), text.end(), &error);
  benchmark::DoNotOptimize(value);
  benchmark::DoNotOptimize(error);
}

std::string FloorSerialize(const picojson::value& value) {
  std::string text = value.serialize(false);
  benchmark::DoNotOptimize(text.data());
  return text;
}

void FloorCopyFresh(const uint8_t* data, size_t size) {
  // Plain new[] leaves the bytes uninitialized; make_unique would zero them first and add work to
  // the floor.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
  std::memcpy(copy.get(), data, size);
  benchmark::DoNotOptimize(copy.get());
  benchmark::ClobberMemory();
}

bool FloorHexDecode(const uint8_t* text, size_t size, uint8_t* out) {
  // Collects the bits of each looked-up value, so that one test after the loop replaces a branch
  // per character. "4F" looks up 4 and 15 and stores 0x4F; a "G" brings in 0xFF and makes the
  // answer false, though the whole text is still decoded. An odd last character is left unread.
  uint8_t bad = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t high = kDigits[text[i]];
    const uint8_t low = kDigits[text[i + 1]];
    bad |= static_cast<uint8_t>(high | low);
    out[i / 2] = static_cast<uint8_t>(high << 4 | low);
  }
  benchmark::DoNotOptimize(out);
  benchmark::ClobberMemory();
  return (bad & 0xF0) == 0;
}

void FloorHexReceive(const uint8_t* text, size_t size, uint8_t* out, size_t outSize) {
  std::unique_ptr<uint8_t[]> received(new uint8_t[size]);
  std::memcpy(received.get(), text, size);
  std::memset(out, 0, outSize);
  benchmark::DoNotOptimize(FloorHexDecode(received.get(), size, out));
}

void FloorRawReceive(const uint8_t* data, size_t size, uint8_t* out, size_t outSize) {
  std::unique_ptr<uint8_t[]> received(new uint8_t[size]);
  std::memcpy(received.get(), data, size);
  std::memset(out, 0, outSize);
  std::memcpy(out, received.get(), size);
  benchmark::DoNotOptimize(out);
  benchmark::ClobberMemory();
}

// The answer points into `blocks`, which must outlive it unchanged. With a header of 7 and a
// trailer of 1, a block of 10 has 2 data bytes from offset 7; a block of 3 is shorter than the
// framing and has none.
std::vector<AnswerBlock> AnswerBlocks(const std::vector<std::vector<uint8_t>>& blocks,
                                      size_t header, size_t trailer) {
  std::vector<AnswerBlock> answer;
  for (const std::vector<uint8_t>& block : blocks) {
    const size_t framing = std::min(block.size(), header + trailer);
    answer.push_back(
        {block.data(), block.size(), std::min(header, block.size()), block.size() - framing});
  }
  return answer;
}

std::vector<uint8_t> MandatedReceive(const std::vector<AnswerBlock>& answer) {
  constexpr size_t kReadSize = 65791;
  size_t largest = 0;
  size_t data = 0;
  // Sums first, so that both reserves are large enough and no append below reallocates.
  for (const AnswerBlock& block : answer) {
    largest = std::max(largest, block.size);
    data += block.dataSize;
  }
  std::vector<uint8_t> received;
  received.reserve(largest);
  std::vector<uint8_t> kept;
  kept.reserve(data);
  for (const AnswerBlock& block : answer) {
    received.clear();
    for (size_t at = 0; at < block.size; at += kReadSize) {
      // A block of 100000 bytes takes two reads, 65791 and then 34209; only `count` bytes of the
      // second buffer are appended.
      const size_t count = std::min(kReadSize, block.size - at);
      std::vector<uint8_t> read(kReadSize);  // new and zero-filled for each Read
      std::memcpy(read.data(), block.bytes + at, count);
      received.insert(received.end(), read.begin(), read.begin() + static_cast<long>(count));
    }
    kept.insert(kept.end(), received.begin() + static_cast<long>(block.dataStart),
                received.begin() + static_cast<long>(block.dataStart + block.dataSize));
  }
  benchmark::DoNotOptimize(kept.data());
  return kept;
}

void MandatedGetBlock(const std::vector<AnswerBlock>& answer, bool hex, uint8_t* out,
                      size_t outSize) {
  std::memset(out, 0, outSize);
  const std::vector<uint8_t> data = MandatedReceive(answer);
  if (hex) {
    benchmark::DoNotOptimize(FloorHexDecode(data.data(), data.size(), out));
  } else {
    std::memcpy(out, data.data(), data.size());
  }
  benchmark::DoNotOptimize(out);
  benchmark::ClobberMemory();
}

void MandatedCommand(const std::vector<std::pair<const uint8_t*, size_t>>& parts, size_t headerSize,
                     uint8_t* out, size_t outSize) {
  if (out != nullptr) std::memset(out, 0, outSize);
  size_t size = 0;
  for (const auto& part : parts) size += part.second;
  std::unique_ptr<uint8_t[]> data(new uint8_t[size]);
  size_t at = 0;
  for (const auto& part : parts) {
    std::memcpy(data.get() + at, part.first, part.second);
    at += part.second;
  }
  std::unique_ptr<uint8_t[]> command(new uint8_t[headerSize + size]);
  std::memset(command.get(), 0x1D, headerSize);
  std::memcpy(command.get() + headerSize, data.get(), size);
  // When given, `out` receives header and data together and so needs room for `headerSize` +
  // `size` bytes.
  if (out != nullptr) std::memcpy(out, command.get(), headerSize + size);
  benchmark::DoNotOptimize(command.get());
  benchmark::ClobberMemory();
}

}  // namespace bench
