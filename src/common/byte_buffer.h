// A growable, contiguous array of bytes that owns its storage and copies by value:
// command bytes, answers, JSON texts and block data travel in it.
#ifndef PALVEX_COMMON_BYTE_BUFFER_H
#define PALVEX_COMMON_BYTE_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(std::initializer_list<uint8_t> bytes) : bytes_(bytes) {}
  ByteBuffer(const uint8_t* data, size_t count) { Append(data, count); }
  explicit ByteBuffer(const std::string& text) { Append(text); }

  size_t Size() const { return bytes_.size(); }
  bool Empty() const { return bytes_.empty(); }
  const uint8_t* Data() const { return bytes_.data(); }
  uint8_t* Data() { return bytes_.data(); }
  uint8_t operator[](size_t index) const { return bytes_[index]; }
  uint8_t& operator[](size_t index) { return bytes_[index]; }

  void Append(uint8_t byte) { bytes_.push_back(byte); }
  // resize and copy instead of vector::insert: GCC 12 at -O2 reports a false overflow in
  // the inlined insert. Bytes of this buffer itself may be appended.
  void Append(const uint8_t* data, size_t count) {
    if (count == 0) return;
    const size_t old = bytes_.size();
    const std::less<const uint8_t*> before;
    const bool own = !bytes_.empty() && !before(data, bytes_.data()) &&
                     before(data, bytes_.data() + old);
    const size_t offset = own ? static_cast<size_t>(data - bytes_.data()) : 0;
    bytes_.resize(old + count);
    std::memcpy(bytes_.data() + old, own ? bytes_.data() + offset : data, count);
  }
  void Append(const ByteBuffer& other) { Append(other.Data(), other.Size()); }
  void Append(const std::string& text) {
    Append(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  /// Grows with zero bytes or cuts to `size`.
  void Resize(size_t size) { bytes_.resize(size, 0); }
  void Clear() { bytes_.clear(); }

  std::string ToString() const { return std::string(bytes_.begin(), bytes_.end()); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  friend bool operator==(const ByteBuffer& a, const ByteBuffer& b) { return a.bytes_ == b.bytes_; }
  friend bool operator!=(const ByteBuffer& a, const ByteBuffer& b) { return !(a == b); }

 private:
  std::vector<uint8_t> bytes_;
};

#endif  // PALVEX_COMMON_BYTE_BUFFER_H
