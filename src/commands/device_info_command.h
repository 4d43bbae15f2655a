#ifndef PALVEX_COMMANDS_DEVICE_INFO_COMMAND_H
#define PALVEX_COMMANDS_DEVICE_INFO_COMMAND_H

#include <cstdint>

#include "commands/base_command.h"
#include "commands/function_code.h"
#include "commands/payload.h"

/// The device-information command family: a header, a little-endian length field,
/// the function code and the payload. GS 8 I (4-byte field) for 50 and 51, GS ( I
/// (2-byte field) for 49 and 52 to 54.
class CDeviceInfoCommand : public CBaseCommand {
 public:
  /// m value that leaves the parameter byte out of the payload.
  static constexpr uint8_t kNoParameter = 0xFF;

  static constexpr uint8_t kHeaderShort[3] = {0x1D, 0x28, 0x49};  ///< GS ( I
  static constexpr uint8_t kHeaderLong[3] = {0x1D, 0x38, 0x49};   ///< GS 8 I

  /// Payload: m unless it is 0xFF, then the bytes of `data` (null: none). 1; -9995 for a
  /// function code outside 49 to 54 and -5000 when the function code and payload do not
  /// fit the length field; `bytes` stays empty on failure.
  int32_t Build(uint8_t function, uint8_t m, const ByteBuffer* data) override;

  /// Frames `payload` (the byte m, when the command has one, is its first piece) for
  /// `function`, each piece copied once. Results as for Build.
  int32_t BuildFrame(uint8_t function, const Payload& payload);

  /// Whether the length field of `function`'s form can count the function code and
  /// `payloadSize` payload bytes: the one limit of every command of the family. False for
  /// a function code outside 49 to 54.
  static bool FitsLengthField(uint8_t function, uint64_t payloadSize);
};

#endif  // PALVEX_COMMANDS_DEVICE_INFO_COMMAND_H
