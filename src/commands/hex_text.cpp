#include "commands/hex_text.h"

#include <cstdint>
#include <utility>

namespace {

// The digit's value, or -1 for a character that is not a hexadecimal digit.
int DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool DecodeHexText(const ByteBuffer& text, ByteBuffer* out) {
  out->Clear();
  if (text.Size() % 2 != 0) return false;
  ByteBuffer block;
  block.Resize(text.Size() / 2);
  for (size_t i = 0; i < block.Size(); ++i) {
    const int high = DigitValue(text[2 * i]);
    const int low = DigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    block[i] = static_cast<uint8_t>(high * 16 + low);
  }
  *out = std::move(block);
  return true;
}
