// Reads a fuzz input front to back in small pieces. Past the end every read gives zeros
// (or nothing), so each target decides for itself what an exhausted input means.
#ifndef PALVEX_FUZZ_FUZZ_INPUT_H
#define PALVEX_FUZZ_FUZZ_INPUT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  size_t Remaining() const { return size_ - at_; }

  uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }
  uint16_t U16() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | (static_cast<uint32_t>(U16()) << 16);
  }
  bool Bool() { return (Byte() & 1) != 0; }

  /// At most `count` bytes, fewer when the input ends first.
  std::vector<uint8_t> Bytes(size_t count) {
    const size_t taken = std::min(count, Remaining());
    std::vector<uint8_t> out(data_ + at_, data_ + at_ + taken);
    at_ += taken;
    return out;
  }
  /// A piece whose length is given by the byte in front of it.
  std::vector<uint8_t> ShortBytes() { return Bytes(Byte()); }
  std::string ShortText() {
    const std::vector<uint8_t> bytes = ShortBytes();
    return std::string(bytes.begin(), bytes.end());
  }
  std::vector<uint8_t> Rest() { return Bytes(Remaining()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

/// The writing side of the same layout, for the seed corpora.
class FuzzOutput {
 public:
  FuzzOutput& Byte(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  FuzzOutput& U16(uint16_t value) { return Byte(value & 0xFF).Byte(value >> 8); }
  FuzzOutput& U32(uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
  FuzzOutput& Bytes(const std::vector<uint8_t>& value) {
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  FuzzOutput& Text(const std::string& value) {
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  /// A length byte, then at most 255 bytes of `value`.
  FuzzOutput& ShortBytes(const std::vector<uint8_t>& value) {
    const size_t size = std::min<size_t>(value.size(), 255);
    Byte(static_cast<uint8_t>(size));
    bytes_.insert(bytes_.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(size));
    return *this;
  }
  FuzzOutput& ShortText(const std::string& value) {
    return ShortBytes(std::vector<uint8_t>(value.begin(), value.end()));
  }
  const std::vector<uint8_t>& Data() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

#endif  // PALVEX_FUZZ_FUZZ_INPUT_H
