#include "bench/floors.h"

#include <benchmark/benchmark.h>
#include <picojson.h>

#include <array>
#include <cstring>
#include <memory>

namespace bench {
namespace {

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
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
  std::memcpy(copy.get(), data, size);
  benchmark::DoNotOptimize(copy.get());
  benchmark::ClobberMemory();
}

bool FloorHexDecode(const uint8_t* text, size_t size, uint8_t* out) {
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

}  // namespace bench
