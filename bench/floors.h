// The floors: what the work of a row costs at the least, done by hand.
#ifndef PALVEX_BENCH_FLOORS_H
#define PALVEX_BENCH_FLOORS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace picojson {
class value;
}

namespace bench {

/// picojson's own parse of the text.
void FloorParse(const std::string& text);
/// picojson's own compact serialize of the value.
std::string FloorSerialize(const picojson::value& value);
/// A fresh buffer of `size` bytes, the bytes copied into it, the buffer freed.
void FloorCopyFresh(const uint8_t* data, size_t size);
/// Hexadecimal text decoded by a 256-entry table into `out` (size / 2 bytes); false for
/// a character that is no digit.
bool FloorHexDecode(const uint8_t* text, size_t size, uint8_t* out);

/// A block received as hexadecimal text: the text copied into a fresh buffer (the
/// port's delivery), the caller's buffer cleared, the text decoded into it by table.
void FloorHexReceive(const uint8_t* text, size_t size, uint8_t* out, size_t outSize);
/// A block received as plain bytes: copied into a fresh buffer, the caller's buffer
/// cleared, the bytes copied into it.
void FloorRawReceive(const uint8_t* data, size_t size, uint8_t* out, size_t outSize);

}  // namespace bench

#endif  // PALVEX_BENCH_FLOORS_H
