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
  ByteBuffer(std::initializer_list<uint8_t> list) : bytes(list) {}
  ByteBuffer(const uint8_t* data, size_t count) { Append(data, count); }
  explicit ByteBuffer(const std::string& text) { Append(text); }

  size_t Size() const { return bytes.size(); }
  bool Empty() const { return bytes.empty(); }
  const uint8_t* Data() const { return bytes.data(); }
  uint8_t* Data() { return bytes.data(); }
  uint8_t operator[](size_t index) const { return bytes[index]; }
  uint8_t& operator[](size_t index) { return bytes[index]; }

  void Append(uint8_t byte) { bytes.push_back(byte); }
  // resize and copy instead of vector::insert: GCC 12 at -O2 reports a false overflow in
  // the inlined insert. Bytes of this buffer itself may be appended.
  void Append(const uint8_t* data, size_t count) {
    if (count == 0) return;
    const size_t old = bytes.size();
    const std::less<const uint8_t*> before;
    const bool own = !bytes.empty() && !before(data, bytes.data()) &&
                     before(data, bytes.data() + old);
    const size_t offset = own ? static_cast<size_t>(data - bytes.data()) : 0;
    bytes.resize(old + count);
    std::memcpy(bytes.data() + old, own ? bytes.data() + offset : data, count);
  }
  void Append(const ByteBuffer& other) { Append(other.Data(), other.Size()); }
  void Append(const std::string& text) {
    Append(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  /// Grows with zero bytes or cuts to `size`.
  void Resize(size_t size) { bytes.resize(size, 0); }
  void Clear() { bytes.clear(); }

  std::string ToString() const { return std::string(bytes.begin(), bytes.end()); }
  const std::vector<uint8_t>& Bytes() const { return bytes; }

  friend bool operator==(const ByteBuffer& a, const ByteBuffer& b) { return a.bytes == b.bytes; }
  friend bool operator!=(const ByteBuffer& a, const ByteBuffer& b) { return !(a == b); }

 private:
  std::vector<uint8_t> bytes;
};

#endif  // PALVEX_COMMON_BYTE_BUFFER_H
