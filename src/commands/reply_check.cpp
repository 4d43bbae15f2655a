/*
 * Judges a parsed answer by its first data byte alone, after making sure there is one to read.
 */
#include "commands/reply_check.h"

#include "common/byte_buffer.h"
#include "palvex/palvex.h"

int32_t CheckAcceptance(IParser& parser, int32_t refusal) {
  ByteBuffer data;
  if (parser.GetData(&data) != PALVEX_SUCCESS || data.Empty()) return PALVEX_ERROR_NO_DATA;
  return data[0] == kAcceptedByte ? PALVEX_SUCCESS : refusal;
}
