// Hexadecimal text as the printer sends a block: two digits per byte, high nibble first.
#ifndef PALVEX_COMMANDS_HEX_TEXT_H
#define PALVEX_COMMANDS_HEX_TEXT_H

#include "common/byte_buffer.h"

/// Decodes `text` into `out` (emptied first). False, with `out` empty, when the text has
/// an odd number of characters or a character that is not a hexadecimal digit; digits
/// may be of either case. The empty text decodes to an empty block.
bool DecodeHexText(const ByteBuffer& text, ByteBuffer* out);

#endif  // PALVEX_COMMANDS_HEX_TEXT_H
