// Shared pieces of the block-data and command tests: an engine on a virtual clock over the
// scripted fake port, and the printer's answer frames.
#ifndef PALVEX_TESTS_ENGINE_BLOCK_FIXTURE_H
#define PALVEX_TESTS_ENGINE_BLOCK_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_buffer.h"
#include "engine/palvex_engine.h"
#include "support/engine_rig.h"
#include "support/fake_port.h"
#include "support/virtual_clock.h"

using Bytes = std::vector<uint8_t>;

inline Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline Bytes BytesOf(const ByteBuffer& buffer) { return buffer.Bytes(); }

inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

/// A plain answer: "?", the identifier, the status byte when given, the data, 0x00.
inline ByteBuffer PlainAnswer(uint8_t identifier, const Bytes& data, int status = -1) {
  ByteBuffer answer{0x3F, identifier};
  if (status >= 0) answer.Append(static_cast<uint8_t>(status));
  answer.Append(data.data(), data.size());
  answer.Append(0x00);
  return answer;
}

/// The answer to a write, a store or a delete ("? " and the data).
inline ByteBuffer WriteAnswer(const std::string& data) { return PlainAnswer(0x20, BytesOf(data)); }
/// A block in hexadecimal text ("?p@" and the text).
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
/// A block-information answer ("?q", the status byte, the JSON text).
inline ByteBuffer InfoAnswer(const std::string& json, uint8_t status = 0x40) {
  return PlainAnswer(0x71, BytesOf(json), status);
}

class EngineOnFakePort : public EngineTest {};

#endif  // PALVEX_TESTS_ENGINE_BLOCK_FIXTURE_H
