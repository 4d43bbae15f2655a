// A growable, contiguous array of bytes that owns its storage and copies by value:
// command bytes, answers, JSON texts and block data travel in it.
//
// The storage grows without writing the new bytes first: every byte is written before it
// is read (an append copies over it, Resize clears it), so zeroing it on the way would
// only touch the memory twice. Emptying keeps the storage for the next use.
#ifndef PALVEX_COMMON_BYTE_BUFFER_H
#define PALVEX_COMMON_BYTE_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(std::initializer_list<uint8_t> list) { Append(list.begin(), list.size()); }
  ByteBuffer(const uint8_t* data, size_t count) { Append(data, count); }
  explicit ByteBuffer(const std::string& text) { Append(text); }

  ByteBuffer(const ByteBuffer& other) { Append(other.Data(), other.Size()); }
  ByteBuffer& operator=(const ByteBuffer& other) {
    if (this != &other) {
      ByteBuffer copy(other);  // a failed copy leaves this buffer as it was
      *this = std::move(copy);
    }
    return *this;
  }
  ByteBuffer(ByteBuffer&& other) noexcept
      : storage(std::move(other.storage)), size(other.size), capacity(other.capacity) {
    other.size = 0;
    other.capacity = 0;
  }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    storage = std::move(other.storage);
    size = other.size;
    capacity = other.capacity;
    other.size = 0;
    other.capacity = 0;
    return *this;
  }
  ~ByteBuffer() = default;

  size_t Size() const { return size; }
  bool Empty() const { return size == 0; }
  const uint8_t* Data() const { return storage.get(); }
  uint8_t* Data() { return storage.get(); }
  uint8_t operator[](size_t index) const { return storage[index]; }
  uint8_t& operator[](size_t index) { return storage[index]; }

  void Append(uint8_t byte) {
    if (size == capacity) Grow(size + 1, nullptr, 0);
    storage[size++] = byte;
  }
  /// Bytes of this buffer itself may be appended.
  void Append(const uint8_t* data, size_t count) {
    if (count == 0) return;
    if (count > capacity - size) {
      Grow(size + count, data, count);
    } else {
      // Bytes of this buffer lie before `size`, so they never overlap the bytes written.
      std::memcpy(storage.get() + size, data, count);
    }
    size += count;
  }
  void Append(const ByteBuffer& other) { Append(other.Data(), other.Size()); }
  void Append(const std::string& text) {
    Append(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  /// Grows with zero bytes or cuts to `size`.
  void Resize(size_t newSize) {
    if (newSize > size) {
      if (newSize > capacity) Grow(newSize, nullptr, 0);
      std::memset(storage.get() + size, 0, newSize - size);
    }
    size = newSize;
  }
  void Clear() { size = 0; }
  /// Empties the buffer and gives its storage back.
  void Release() {
    storage.reset();
    size = 0;
    capacity = 0;
  }
  /// Bytes the buffer holds room for without growing.
  size_t Capacity() const { return capacity; }
  /// Grows the storage to exactly `bytes` when it holds less (the bytes kept; nothing new
  /// is written), so that a buffer whose final size is known grows once. Answers false,
  /// the buffer unchanged, when that storage cannot be had: a reservation is only a hint.
  bool TryReserve(size_t bytes);

  std::string ToString() const {
    return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(Data()), size);
  }
  std::vector<uint8_t> Bytes() const {
    return size == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(Data(), Data() + size);
  }

  friend bool operator==(const ByteBuffer& a, const ByteBuffer& b) {
    return a.size == b.size && (a.size == 0 || std::memcmp(a.Data(), b.Data(), a.size) == 0);
  }
  friend bool operator!=(const ByteBuffer& a, const ByteBuffer& b) { return !(a == b); }

 private:
  // New storage for at least `needed` bytes, at least doubling, so that appends cost
  // linear time in all: the bytes kept, then `count` bytes from `data` behind them, copied
  // while the old storage (which `data` may point into) still lives. Size is not changed.
  // Out of line: growth is rare, and inlined into callers with constant sizes it draws
  // false overflow warnings from GCC 12.
  void Grow(size_t needed, const uint8_t* data, size_t count);

  std::unique_ptr<uint8_t[]> storage;
  size_t size = 0;
  size_t capacity = 0;
};

#endif  // PALVEX_COMMON_BYTE_BUFFER_H
