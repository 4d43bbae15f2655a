// The bytes of the engine tests: the commands the engine sends and the printer's answer
// frames, each helper named for the one frame it builds.
#ifndef PALVEX_TESTS_ENGINE_ANSWER_FRAMES_H
#define PALVEX_TESTS_ENGINE_ANSWER_FRAMES_H

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_buffer.h"

using Bytes = std::vector<uint8_t>;

inline Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline Bytes BytesOf(const ByteBuffer& buffer) { return buffer.Bytes(); }

inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- commands ---------------------------------------------------------------------------

const Bytes kReset{0x1B, 0x40};
const Bytes kModeIn{0x10, 0x14, 0x06, 0x01, 0x03, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08};
const Bytes kModeOut{0x10, 0x14, 0x06, 0x01, 0x01, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08};
const Bytes kDeviceInfoRequest{0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x00};
const Bytes kDeviceInfoRequestExtended{0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x01};

/// The function 50 command around a JSON text: a write of device information.
inline Bytes DeviceInfoWriteCommand(const std::string& json) {
  const uint32_t length = static_cast<uint32_t>(json.size()) + 2;
  Bytes command{0x1D,
                0x38,
                0x49,
                static_cast<uint8_t>(length),
                static_cast<uint8_t>(length >> 8),
                static_cast<uint8_t>(length >> 16),
                static_cast<uint8_t>(length >> 24),
                0x32,
                0x00};
  return Cat(command, BytesOf(json));
}

// --- answers ----------------------------------------------------------------------------

/// The answer to a setting-mode command: "7\", the data, 0x00.
inline ByteBuffer ModeAnswer(const Bytes& data) {
  ByteBuffer answer{0x37, 0x5C};
  answer.Append(data.data(), data.size());
  answer.Append(0x00);
  return answer;
}
inline ByteBuffer ModeAccepted() { return ModeAnswer({0x30}); }

/// A plain answer: "?", the identifier, the status byte when given, the data, 0x00.
inline ByteBuffer PlainAnswer(uint8_t identifier, const Bytes& data, int status = -1) {
  ByteBuffer answer{0x3F, identifier};
  if (status >= 0) answer.Append(static_cast<uint8_t>(status));
  answer.Append(data.data(), data.size());
  answer.Append(0x00);
  return answer;
}

/// A block of device information in the plain form: "7~", the status byte, the text, 0x00.
inline ByteBuffer DeviceInfoAnswer(const std::string& json, uint8_t status = 0x40) {
  ByteBuffer answer{0x37, 0x7E, status};
  answer.Append(json);
  answer.Append(0x00);
  return answer;
}

/// Device information in the length-prefixed form: "S$@", the 2-byte length, the text.
inline ByteBuffer PrefixedDeviceInfoAnswer(const std::string& json) {
  ByteBuffer answer{0x53, 0x24, 0x40, static_cast<uint8_t>(json.size()),
                    static_cast<uint8_t>(json.size() >> 8)};
  answer.Append(json);
  return answer;
}

/// The answer to a write of device information, a block store or a delete: "? ", the
/// data, 0x00.
inline ByteBuffer WriteAnswer(const std::string& data) { return PlainAnswer(0x20, BytesOf(data)); }

/// A block in hexadecimal text: "?p@", the text, 0x00.
inline ByteBuffer HexAnswer(const std::string& text) {
  return PlainAnswer(0x70, BytesOf(text), 0x40);
}

/// A block in plain bytes: "S#@", the 2-byte length, the bytes.
inline ByteBuffer RawAnswer(const Bytes& block) {
  ByteBuffer answer{0x53, 0x23, 0x40, static_cast<uint8_t>(block.size()),
                    static_cast<uint8_t>(block.size() >> 8)};
  answer.Append(block.data(), block.size());
  return answer;
}

/// A block-information answer: "?q", the status byte, the JSON text, 0x00.
inline ByteBuffer BlockInfoAnswer(const std::string& json, uint8_t status = 0x40) {
  return PlainAnswer(0x71, BytesOf(json), status);
}

#endif  // PALVEX_TESTS_ENGINE_ANSWER_FRAMES_H
