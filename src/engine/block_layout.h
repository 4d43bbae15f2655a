// The data bytes of the block commands, the limits of their length fields, and the
// waits derived from a block's size.
#ifndef PALVEX_ENGINE_BLOCK_LAYOUT_H
#define PALVEX_ENGINE_BLOCK_LAYOUT_H

#include <cstdint>

#include "common/byte_buffer.h"

/// A name or data block as the host passes it: a pointer and exactly that many bytes.
struct ByteSpan {
  const uint8_t* data;
  uint32_t size;
};

inline ByteSpan SpanOf(const char* data, uint32_t size) {
  return ByteSpan{reinterpret_cast<const uint8_t*>(data), size};
}

inline ByteSpan SpanOf(const uint8_t* data, uint32_t size) { return ByteSpan{data, size}; }

/// A host argument that must be given: a non-null pointer and a non-zero length.
inline bool Given(const void* data, uint32_t size) { return data != nullptr && size != 0; }

// Length-field values of the block commands for names of a and b bytes and c data bytes:
// the field counts the function code, the byte m and the data bytes. Computed in 64 bits
// so that no sum of host lengths can wrap.
inline uint64_t SetBlockFieldValue(uint64_t a, uint64_t b, uint64_t c) { return a + b + c + 9; }
inline uint64_t GetBlockFieldValue(uint64_t a, uint64_t b) { return a + b + 6; }
inline uint64_t DeleteBlockFieldValue(uint64_t a, uint64_t b) { return a + b + 4; }

/// Whether a value fits the 2-byte field of GS ( I, respectively the 4-byte one of GS 8 I.
inline bool FitsShortField(uint64_t value) { return value <= 0xFFFFu; }
inline bool FitsLongField(uint64_t value) { return value <= 0xFFFFFFFFu; }

/// 0x00, name1, 0x00, name2, 0x00, the data's length (4 bytes, least significant first),
/// the data.
ByteBuffer SetBlockPayload(ByteSpan name1, ByteSpan name2, ByteSpan blockData);

/// The form byte (0x00 for plain bytes, 0x01 for hexadecimal text), 0x00, name1, 0x00,
/// name2, 0x00.
ByteBuffer GetBlockPayload(ByteSpan name1, ByteSpan name2, bool raw);

/// name1, 0x00, name2, 0x00.
ByteBuffer DeleteBlockPayload(ByteSpan name1, ByteSpan name2);

/// Appends `value` as 4 bytes, least significant first.
void AppendLittleEndian32(ByteBuffer& out, uint32_t value);

/// Milliseconds to wait for `size` bytes: 10000 per whole MiB, never less than 10000.
uint32_t WaitForSize(uint32_t size);

/// True for the block names whose read request the printer needs twice ("BeaconCtl",
/// "SupportPrinterInfo"); the name ends at its first zero byte, if any.
bool IsDoubleRequestName(ByteSpan name);

#endif  // PALVEX_ENGINE_BLOCK_LAYOUT_H
