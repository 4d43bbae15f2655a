#include "commands/device_info_parser.h"

#include <cstddef>

#include "commands/function_code.h"
#include "palvex/palvex.h"

namespace {

// The first two bytes of the answer that a parser told `function` accepts.
struct AnswerForm {
  uint8_t first;
  uint8_t identifier;
};

AnswerForm AnswerFormFor(uint8_t function) {
  switch (function) {
    case kFunctionReadInfo: return {0x37, 0x7E};  // "7" "~"
    case kFunctionWriteInfo:
    case kFunctionSetBlock:
    case kFunctionDeleteBlock: return {0x3F, 0x20};       // "?" " "
    case kFunctionGetBlock: return {0x3F, 0x70};          // "?" "p"
    case kFunctionBlockInfo: return {0x3F, 0x71};         // "?" "q"
    case kFunctionReadInfoExtended: return {0x53, 0x24};  // "S" "$"
    case kFunctionGetBlockRaw: return {0x53, 0x23};       // "S" "#"
    default: return {0xFF, 0xFF};
  }
}

bool IsLengthPrefixed(uint8_t identifier) { return identifier == 0x24 || identifier == 0x23; }

// Answers that may come in several blocks carry a status byte after the identifier.
bool HasStatusByte(uint8_t identifier) {
  return (identifier & 0x70) == 0x70 || IsLengthPrefixed(identifier);
}

}  // namespace

int32_t CDeviceInfoParser::Parse(const ByteBuffer& reply) {
  if (reply.Empty()) return PALVEX_ERROR_NO_DATA;
  const size_t size = reply.Size();

  AnswerForm form = AnswerFormFor(function);
  if (reply[0] != form.first) {
    // The printer may answer a length-prefixed request in the plain form; the lowered
    // code stays, so that the caller learns which form arrived.
    if (function == kFunctionReadInfoExtended) {
      function = kFunctionReadInfo;
    } else if (function == kFunctionGetBlockRaw) {
      function = kFunctionGetBlock;
    }
    form = AnswerFormFor(function);
    if (reply[0] != form.first) return PALVEX_ERROR_MALFORMED;
  }
  if (size < 3 || reply[1] != form.identifier) return PALVEX_ERROR_MALFORMED;

  int32_t result = kParseComplete;
  size_t start = 2;
  if (HasStatusByte(form.identifier)) {
    if (size < 4) return PALVEX_ERROR_MALFORMED;
    if (reply[2] == kStatusLastBlock) {
      result = kParseComplete;
    } else if (reply[2] == kStatusMoreBlocks) {
      result = kParseMoreBlocks;
    } else {
      return PALVEX_ERROR_MALFORMED;
    }
    start = 3;
    if (result == kParseMoreBlocks && expectedData > data.Size()) data.TryReserve(expectedData);
  }

  if (IsLengthPrefixed(form.identifier)) {
    // At least one byte must follow the two-byte length; size > start + 2 also makes
    // both length bytes readable.
    const size_t dataStart = start + 2;
    if (size <= dataStart) return PALVEX_ERROR_MALFORMED;
    const size_t announced = static_cast<size_t>(reply[start]) + 256u * reply[start + 1];
    if (size - dataStart < announced) return PALVEX_ERROR_MALFORMED;
    data.Append(reply.Data() + dataStart, size - dataStart);
    return result;
  }

  if (TakeToTerminator(reply, start) != PALVEX_SUCCESS) return PALVEX_ERROR_MALFORMED;
  return result;
}

bool CDeviceInfoParser::LengthPrefixedFormArrived() const {
  return function == kFunctionReadInfoExtended || function == kFunctionGetBlockRaw;
}
