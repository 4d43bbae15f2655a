#ifndef PALVEX_COMMANDS_DEVICE_INFO_COMMAND_H
#define PALVEX_COMMANDS_DEVICE_INFO_COMMAND_H

#include <cstddef>

#include "commands/base_command.h"

/// The device-information command family: a header, a little-endian length field,
/// the function code and the payload. GS 8 I (4-byte field) for 50 and 51, GS ( I
/// (2-byte field) for 49 and 52 to 54.
class CDeviceInfoCommand : public CBaseCommand {
 public:
  static constexpr uint8_t kFunctionRead = 49;         ///< request the device information
  static constexpr uint8_t kFunctionWrite = 50;        ///< write device information
  static constexpr uint8_t kFunctionSetBlock = 51;     ///< store a named block
  static constexpr uint8_t kFunctionGetBlock = 52;     ///< read a named block
  static constexpr uint8_t kFunctionDeleteBlock = 53;  ///< delete a named block
  static constexpr uint8_t kFunctionBlockInfo = 54;    ///< list the blocks

  /// m value that leaves the parameter byte out of the payload.
  static constexpr uint8_t kNoParameter = 0xFF;

  static constexpr uint8_t kHeaderShort[3] = {0x1D, 0x28, 0x49};  ///< GS ( I
  static constexpr uint8_t kHeaderLong[3] = {0x1D, 0x38, 0x49};   ///< GS 8 I

  /// Payload: m unless it is 0xFF, then the bytes of `data` (null: none). 1; -9995 for a
  /// function code outside 49 to 54 and -5000 when the function code and payload do not
  /// fit the length field; `bytes` stays empty on failure.
  int32_t Build(uint8_t function, uint8_t m, const ByteBuffer* data) override;

  /// Whether a length field of `lengthWidth` bytes (4, else 2) can count the function
  /// code and `payloadSize` payload bytes.
  static bool FitsLengthField(size_t payloadSize, int lengthWidth);
};

#endif  // PALVEX_COMMANDS_DEVICE_INFO_COMMAND_H
