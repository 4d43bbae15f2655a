// A growable, contiguous array of bytes that owns its storage and copies by value:
// command bytes, answers, JSON texts and block data travel in it.
#ifndef PALVEX_COMMON_BYTE_BUFFER_H
#define PALVEX_COMMON_BYTE_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

/// Leaves the bytes a vector grows by uninitialized: every byte of a ByteBuffer is written
/// before it is read (appends copy over them, Resize clears them), so zeroing them first
/// would only touch the memory twice.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(std::initializer_list<uint8_t> list) : bytes(list.begin(), list.end()) {}
  ByteBuffer(const uint8_t* data, size_t count) { Append(data, count); }
  explicit ByteBuffer(const std::string& text) { Append(text); }

  size_t Size() const { return bytes.size(); }
  bool Empty() const { return bytes.empty(); }
  const uint8_t* Data() const { return bytes.data(); }
  uint8_t* Data() { return bytes.data(); }
  uint8_t operator[](size_t index) const { return bytes[index]; }
  uint8_t& operator[](size_t index) { return bytes[index]; }

  void Append(uint8_t byte) { bytes.push_back(byte); }
  // Grow (the new bytes uninitialized) and copy instead of vector::insert: GCC 12 at -O2
  // reports a false overflow in the inlined insert. Bytes of this buffer itself may be
  // appended.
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
  void Resize(size_t size) {
    const size_t old = bytes.size();
    bytes.resize(size);
    if (size > old) std::memset(bytes.data() + old, 0, size - old);
  }
  void Clear() { bytes.clear(); }

  std::string ToString() const { return std::string(bytes.begin(), bytes.end()); }
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }

  friend bool operator==(const ByteBuffer& a, const ByteBuffer& b) { return a.bytes == b.bytes; }
  friend bool operator!=(const ByteBuffer& a, const ByteBuffer& b) { return !(a == b); }

 private:
  std::vector<uint8_t, UninitializedAllocator<uint8_t>> bytes;
};

#endif  // PALVEX_COMMON_BYTE_BUFFER_H
