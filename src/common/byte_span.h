// A read-only view of bytes that belong to someone else: a host's name or block, or the
// bytes of a buffer, handed on without a copy.
#ifndef PALVEX_COMMON_BYTE_SPAN_H
#define PALVEX_COMMON_BYTE_SPAN_H

#include <cstddef>
#include <cstdint>

#include "common/byte_buffer.h"

struct ByteSpan {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

/// `size` bytes at `data`, exactly as many as given.
inline ByteSpan SpanOf(const void* data, size_t size) {
  return ByteSpan{static_cast<const uint8_t*>(data), size};
}

/// The bytes of `buffer`, valid while it is neither changed nor destroyed.
inline ByteSpan SpanOf(const ByteBuffer& buffer) { return ByteSpan{buffer.Data(), buffer.Size()}; }

#endif  // PALVEX_COMMON_BYTE_SPAN_H
