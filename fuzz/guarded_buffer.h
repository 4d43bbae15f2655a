// A caller's output buffer of a stated size with guard bytes on both sides: whatever an
// operation writes outside the stated size, or inside it when it must not write at all,
// shows as a changed byte.
#ifndef PALVEX_FUZZ_GUARDED_BUFFER_H
#define PALVEX_FUZZ_GUARDED_BUFFER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class GuardedBuffer {
 public:
  static constexpr size_t kGuard = 16;
  static constexpr uint8_t kFill = 0xA5;

  explicit GuardedBuffer(size_t size) : size_(size), bytes_(size + 2 * kGuard, kFill) {}

  uint8_t* Data() { return bytes_.data() + kGuard; }
  char* Chars() { return reinterpret_cast<char*>(Data()); }
  size_t Size() const { return size_; }
  uint8_t operator[](size_t index) const { return bytes_[kGuard + index]; }

  /// No byte in front of the buffer or behind its stated size was written.
  bool GuardsIntact() const {
    return std::all_of(bytes_.begin(), bytes_.begin() + kGuard, IsFill) &&
           std::all_of(bytes_.end() - kGuard, bytes_.end(), IsFill);
  }
  /// The bytes from `from` up to the stated size still hold the fill.
  bool UntouchedFrom(size_t from) const {
    return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(kGuard + std::min(from, size_)),
                       bytes_.end() - kGuard, IsFill);
  }
  bool Untouched() const { return UntouchedFrom(0); }

 private:
  static bool IsFill(uint8_t byte) { return byte == kFill; }

  size_t size_;
  std::vector<uint8_t> bytes_;
};

#endif  // PALVEX_FUZZ_GUARDED_BUFFER_H
