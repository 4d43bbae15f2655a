/*
 * Keeps together the code a device-information command is sent with and the code its parser is
 * told, since the two can differ. The factory functions fill the payload, and Build sets up the
 * parser before it frames the command, so the parser has its new code even when framing fails.
 */
#include "commands/device_info_request.h"

#include <utility>

#include "commands/function_code.h"
#include "palvex/palvex.h"

DeviceInfoRequest::DeviceInfoRequest(uint8_t function, uint8_t answerFunction, Payload payload)
    : function(function), answerFunction(answerFunction), payload(std::move(payload)) {}

bool DeviceInfoRequest::Fits() const {
  return CDeviceInfoCommand::FitsLengthField(function, payload.Size());
}

int32_t DeviceInfoRequest::BuildCommand(CDeviceInfoCommand& command) const {
  return command.BuildFrame(function, payload);
}

void DeviceInfoRequest::PrepareParser(CDeviceInfoParser& parser) const {
  parser.SetFunction(answerFunction);
}

int32_t DeviceInfoRequest::Build(CDeviceInfoCommand& command, CDeviceInfoParser& parser) const {
  PrepareParser(parser);
  return BuildCommand(command);
}

DeviceInfoRequest ReadDeviceInfoRequest(bool extended) {
  Payload payload;
  payload.AddByte(extended ? 0x01 : 0x00);
  // The command carries 49 in both cases; extended changes only the byte m and the code given to
  // the parser, 149.
  return DeviceInfoRequest(kFunctionReadInfo,
                           extended ? kFunctionReadInfoExtended : kFunctionReadInfo,
                           std::move(payload));
}

DeviceInfoRequest WriteDeviceInfoRequest(ByteSpan text) {
  Payload payload;
  payload.AddByte(0x00).Add(text);
  return DeviceInfoRequest(kFunctionWriteInfo, kFunctionWriteInfo, std::move(payload));
}
