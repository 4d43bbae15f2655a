// Hexadecimal text as the printer sends a block: two digits per byte, high nibble first.
#ifndef PALVEX_COMMANDS_HEX_TEXT_H
#define PALVEX_COMMANDS_HEX_TEXT_H

#include <cstddef>
#include <cstdint>

#include "common/byte_buffer.h"

/// Decodes `text` into `out` (emptied first). False, with `out` empty, when the text has
/// an odd number of characters or a character that is not a hexadecimal digit; digits
/// may be of either case. The empty text decodes to an empty block.
bool DecodeHexText(const ByteBuffer& text, ByteBuffer* out);

/// Decodes the `size` characters at `text` (an even count) into the size / 2 bytes at
/// `out`. False when a character is not a hexadecimal digit; `out` then holds the bytes
/// decoded up to the end of the text, the bad pairs among them made of anything.
bool DecodeHexInto(const uint8_t* text, size_t size, uint8_t* out);

/// Whether every one of the `size` characters at `text` is a hexadecimal digit.
bool IsHexText(const uint8_t* text, size_t size);

#endif  // PALVEX_COMMANDS_HEX_TEXT_H
