#include "commands/hex_text.h"

#include <array>
#include <utility>

namespace {

constexpr uint8_t kNoDigit = 0xFF;

// Each character's value as a hexadecimal digit, kNoDigit for every other character.
constexpr std::array<uint8_t, 256> MakeDigitTable() {
  std::array<uint8_t, 256> table{};
  for (size_t c = 0; c < table.size(); ++c) table[c] = kNoDigit;
  for (size_t c = '0'; c <= '9'; ++c) table[c] = static_cast<uint8_t>(c - '0');
  for (size_t c = 'A'; c <= 'F'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 10);
  for (size_t c = 'a'; c <= 'f'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 10);
  return table;
}

constexpr std::array<uint8_t, 256> kDigitValue = MakeDigitTable();

}  // namespace

bool DecodeHexInto(const uint8_t* text, size_t size, uint8_t* out) {
  // No branch per character: a non-digit's value has its high bits set, which the OR of
  // all values keeps until the end.
  uint8_t seen = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t high = kDigitValue[text[i]];
    const uint8_t low = kDigitValue[text[i + 1]];
    seen |= static_cast<uint8_t>(high | low);
    out[i / 2] = static_cast<uint8_t>(high << 4 | (low & 0x0F));
  }
  return (seen & 0xF0) == 0;
}

bool IsHexText(const uint8_t* text, size_t size) {
  uint8_t seen = 0;
  for (size_t i = 0; i < size; ++i) seen |= kDigitValue[text[i]];
  return (seen & 0xF0) == 0;
}

bool DecodeHexText(const ByteBuffer& text, ByteBuffer* out) {
  out->Clear();
  if (text.Size() % 2 != 0) return false;
  ByteBuffer block;
  block.Resize(text.Size() / 2);
  if (!DecodeHexInto(text.Data(), text.Size(), block.Data())) return false;
  *out = std::move(block);
  return true;
}
