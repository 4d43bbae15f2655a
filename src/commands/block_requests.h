// The requests of the named-block commands (device-information functions 51 to 54) with
// their data layouts, the block names whose read request the printer needs twice, and the
// reading of a returned block. Names and data are borrowed until the command is built.
#ifndef PALVEX_COMMANDS_BLOCK_REQUESTS_H
#define PALVEX_COMMANDS_BLOCK_REQUESTS_H

#include <cstdint>

#include "commands/device_info_parser.h"
#include "commands/device_info_request.h"
#include "common/byte_buffer.h"
#include "common/byte_span.h"

/// Stores a block (function 51, GS 8 I): m 0x00, then 0x00, name1, 0x00, name2, 0x00, the
/// block's length (4 bytes, least significant first) and the block.
DeviceInfoRequest SetBlockRequest(ByteSpan name1, ByteSpan name2, ByteSpan block);

/// Reads a block (function 52, GS ( I): m 0x00, then the form byte (0x00 for plain bytes,
/// 0x01 for hexadecimal text), 0x00, name1, 0x00, name2, 0x00. Plain bytes are asked of
/// the parser as 152, which it lowers to 52 when the printer answers in hexadecimal text.
DeviceInfoRequest GetBlockRequest(ByteSpan name1, ByteSpan name2, bool raw);

/// Deletes a block (function 53, GS ( I): m 0x00, then name1, 0x00, name2, 0x00.
DeviceInfoRequest DeleteBlockRequest(ByteSpan name1, ByteSpan name2);

/// Lists the blocks (function 54, GS ( I): m 0x00 and the data byte 0x00.
DeviceInfoRequest BlockInfoRequest();

/// The function 51 command that GetCommand builds from a host's record (GS 8 I): m 0x00,
/// then `parameter`, name1, name2, the block's length (4 bytes, least significant first)
/// and the block, placed exactly as given: no separators, no terminators.
DeviceInfoRequest BlockRecordRequest(uint8_t parameter, ByteSpan name1, ByteSpan name2,
                                     ByteSpan block);

/// True for the block names whose read request the printer needs twice ("BeaconCtl",
/// "SupportPrinterInfo"); the name ends at its first zero byte, if any.
bool IsDoubleRequestName(ByteSpan name);

/// Takes the block out of a parser that accepted the answer to a read request: the data
/// unchanged when it came in the length-prefixed form of plain bytes, else decoded from
/// hexadecimal text. 1, or -6000 when the answer carried no data (`block` empty); -9991
/// when the text is not hexadecimal of even length (`block` empty).
int32_t TakeBlock(CDeviceInfoParser& parser, ByteBuffer* block);

/// The same block put straight into the caller's `buffer` of `size` bytes, which holds
/// only zero bytes: no copy out of the parser, hexadecimal text decoded in place.
/// `blockLength` gets the block's length. 1; -6000 for an answer without data (length
/// 0); -9991 for text that is not hexadecimal of even length (length 0, whatever the
/// buffer's size); -5001 when the block does not fit. On every result but 1 the buffer is
/// all zero afterwards.
int32_t DeliverBlock(const CDeviceInfoParser& parser, uint8_t* buffer, size_t size,
                     size_t* blockLength);

#endif  // PALVEX_COMMANDS_BLOCK_REQUESTS_H
