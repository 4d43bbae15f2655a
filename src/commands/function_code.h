// Function codes: the byte that selects the operation within a command family, and the
// codes that tell a device-information parser which answer form to accept.
#ifndef PALVEX_COMMANDS_FUNCTION_CODE_H
#define PALVEX_COMMANDS_FUNCTION_CODE_H

#include <cstdint>

enum FunctionCode : uint8_t {
  // Transmit-status request GS r n.
  kFunctionStatusByte = 1,   ///< answered with one status byte
  kFunctionStatusText = 81,  ///< answered with "7" "B", a status text and 0x00

  // Real-time commands DLE DC4 n.
  kFunctionSettingMode = 6,    ///< enters or leaves the setting mode, as its data say
  kFunctionRealTime8 = 8,      ///< closed by the same suffix as 6; answered after "7" "%"
  kFunctionRealTime102 = 102,  ///< answered after "7" "M" "C"

  // Device-information family GS ( I (2-byte length field) and GS 8 I (4-byte field).
  kFunctionReadInfo = 49,     ///< request the device information
  kFunctionWriteInfo = 50,    ///< write device information
  kFunctionSetBlock = 51,     ///< store a named block
  kFunctionGetBlock = 52,     ///< read a named block
  kFunctionDeleteBlock = 53,  ///< delete a named block
  kFunctionBlockInfo = 54,    ///< list the blocks

  // Told to a device-information parser only, never sent: the length-prefixed answer to
  // 49 and 52. The parser lowers them to 49 and 52 when the plain form arrives instead.
  kFunctionReadInfoExtended = 149,
  kFunctionGetBlockRaw = 152,
};

#endif  // PALVEX_COMMANDS_FUNCTION_CODE_H
