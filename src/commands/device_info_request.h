// One request of the device-information family, ready to build: its function code, its
// payload (the byte m and the data, as pieces) and the function code its parser is told.
// The requests that read and write device information are made here; the block requests
// in commands/block_requests.h.
#ifndef PALVEX_COMMANDS_DEVICE_INFO_REQUEST_H
#define PALVEX_COMMANDS_DEVICE_INFO_REQUEST_H

#include <cstdint>

#include "commands/device_info_command.h"
#include "commands/device_info_parser.h"
#include "commands/payload.h"
#include "common/byte_span.h"

class DeviceInfoRequest {
 public:
  DeviceInfoRequest(uint8_t function, uint8_t answerFunction, Payload payload);

  /// Whether the command's length field can count the request. An operation tests it with
  /// its other arguments, before it takes the engine lock.
  bool Fits() const;
  /// Builds the command, each payload piece copied once: 1, or -5000 when the request does
  /// not fit (the command stays empty).
  int32_t BuildCommand(CDeviceInfoCommand& command) const;
  /// Tells `parser` which answer to accept.
  void PrepareParser(CDeviceInfoParser& parser) const;
  /// Both of the above: the result of BuildCommand.
  int32_t Build(CDeviceInfoCommand& command, CDeviceInfoParser& parser) const;

 private:
  uint8_t function;
  uint8_t answerFunction;
  Payload payload;
};

/// Requests the device information (function 49): m 0x01 asks for the length-prefixed
/// answer, which the parser accepts as 149 and also in the plain form; m 0x00 for the plain
/// answer only.
DeviceInfoRequest ReadDeviceInfoRequest(bool extended);

/// Writes device information (function 50, m 0x00): `text` follows m unchanged. The
/// bytes of `text` are borrowed until the command is built.
DeviceInfoRequest WriteDeviceInfoRequest(ByteSpan text);

#endif  // PALVEX_COMMANDS_DEVICE_INFO_REQUEST_H
