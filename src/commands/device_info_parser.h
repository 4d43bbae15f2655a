#ifndef PALVEX_COMMANDS_DEVICE_INFO_PARSER_H
#define PALVEX_COMMANDS_DEVICE_INFO_PARSER_H

#include "commands/base_parser.h"

/// Frames and checks the answers to the device-information family. Data is never
/// emptied: the blocks of an answer sent in several blocks accumulate, so one object
/// serves one exchange.
class CDeviceInfoParser : public CBaseParser {
 public:
  static constexpr uint8_t kStatusLastBlock = 0x40;   ///< "@": last or only block
  static constexpr uint8_t kStatusMoreBlocks = 0x41;  ///< "A": more blocks follow

  /// 1 answer complete, 2 block accepted and more follow; -6000 empty reply, -9991
  /// malformed or incomplete. A failure leaves data as it was; `function` may already
  /// have been lowered from 149 or 152.
  int32_t Parse(const ByteBuffer& reply) override;

  /// After an accepted answer: whether it came in the length-prefixed form. Told 149 or
  /// 152, the parser keeps that code only when the printer answered in that form.
  bool LengthPrefixedFormArrived() const;

  /// The most data the answer can bring, where the operation knows it (0: not known). An
  /// answer that comes in several blocks then has its data storage reserved once for it
  /// (data beyond it grows as before); an answer in one block reserves nothing.
  void ExpectData(size_t bytes) { expectedData = bytes; }

 private:
  size_t expectedData = 0;
};

#endif  // PALVEX_COMMANDS_DEVICE_INFO_PARSER_H
