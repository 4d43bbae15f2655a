/*
 * Moves a byte buffer to larger storage, allocating the new block before any member changes, so
 * that a failed allocation leaves the contents intact.
 */
#include "common/byte_buffer.h"

#include <new>

void ByteBuffer::Grow(size_t needed, const uint8_t* data, size_t count) {
  const size_t doubled = capacity * 2;
  // From capacity 8, needing 9 gives 16 and needing 40 gives 40.
  const size_t grown = doubled > needed ? doubled : needed;
  std::unique_ptr<uint8_t[]> larger(new uint8_t[grown]);  // not value-initialized
  if (size != 0) std::memcpy(larger.get(), storage.get(), size);
  if (count != 0) std::memcpy(larger.get() + size, data, count);
  storage.swap(larger);
  capacity = grown;
}

bool ByteBuffer::TryReserve(size_t bytes) {
  if (bytes <= capacity) return true;
  std::unique_ptr<uint8_t[]> larger(new (std::nothrow) uint8_t[bytes]);
  if (!larger) return false;
  if (size != 0) std::memcpy(larger.get(), storage.get(), size);
  storage.swap(larger);
  capacity = bytes;
  return true;
}
