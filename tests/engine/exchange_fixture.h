// Shared pieces of the tests of Load, the setting mode, SetDeviceInfo and the value
// operations: an engine on a virtual clock over the scripted fake port, the commands the
// engine sends and the printer's answer frames.
#ifndef PALVEX_TESTS_ENGINE_EXCHANGE_FIXTURE_H
#define PALVEX_TESTS_ENGINE_EXCHANGE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_buffer.h"
#include "engine/palvex_engine.h"
#include "support/fake_port.h"
#include "support/virtual_clock.h"

namespace exchange {

using Bytes = std::vector<uint8_t>;
using Slot = FakePort::Slot;

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kReset{0x1B, 0x40};
const Bytes kModeIn{0x10, 0x14, 0x06, 0x01, 0x03, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08};
const Bytes kModeOut{0x10, 0x14, 0x06, 0x01, 0x01, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08};
const Bytes kRequest{0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x00};
const Bytes kRequestExtended{0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x01};

/// The answer to a setting-mode command: "7\", the data, 0x00.
inline ByteBuffer ModeAnswer(const Bytes& data) {
  ByteBuffer answer{0x37, 0x5C};
  answer.Append(data.data(), data.size());
  answer.Append(0x00);
  return answer;
}
inline ByteBuffer ModeAccepted() { return ModeAnswer({0x30}); }

/// A block of device information in the plain form: "7~", the status byte, the text, 0x00.
inline ByteBuffer InfoAnswer(const std::string& json, uint8_t status = 0x40) {
  ByteBuffer answer{0x37, 0x7E, status};
  answer.Append(json);
  answer.Append(0x00);
  return answer;
}

/// Device information in the length-prefixed form: "S$@", the 2-byte length, the text.
inline ByteBuffer PrefixedInfoAnswer(const std::string& json) {
  ByteBuffer answer{0x53, 0x24, 0x40, static_cast<uint8_t>(json.size()),
                    static_cast<uint8_t>(json.size() >> 8)};
  answer.Append(json);
  return answer;
}

/// The answer to a write of device information: "? ", the data, 0x00.
inline ByteBuffer WriteAnswer(const Bytes& data) {
  ByteBuffer answer{0x3F, 0x20};
  answer.Append(data.data(), data.size());
  answer.Append(0x00);
  return answer;
}

/// The function 50 command around a JSON text.
inline Bytes WriteCommand(const std::string& json) {
  const uint32_t length = static_cast<uint32_t>(json.size()) + 2;
  Bytes command{0x1D, 0x38, 0x49, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24), 0x32,
                0x00};
  return Cat(command, Text(json));
}

/// The serialized text of a document ("" when it is empty).
inline std::string Serialized(IJSONParser* document) {
  uint32_t needed = 0;
  if (document->Serialize(nullptr, 0, &needed) != PALVEX_ERROR_BUFFER_TOO_SMALL) return "";
  std::vector<uint8_t> text(needed);
  EXPECT_EQ(document->Serialize(text.data(), needed, &needed), PALVEX_SUCCESS);
  return std::string(text.begin(), text.end());
}

class EngineExchange : public ::testing::Test {
 protected:
  /// Every Write call's bytes, one entry per call.
  std::vector<Bytes> Writes() const {
    std::vector<Bytes> writes;
    for (const FakePort::Call& call : port.CallsTo(Slot::Write)) writes.push_back(call.bytes.Bytes());
    return writes;
  }
  /// Virtual time of each Write call, ms since the clock's start.
  std::vector<uint32_t> WriteTimes() const {
    std::vector<uint32_t> times;
    for (const FakePort::Call& call : port.CallsTo(Slot::Write)) times.push_back(call.atMs);
    return times;
  }
  /// The slots called, in order.
  std::vector<Slot> Slots() const {
    std::vector<Slot> slots;
    for (const FakePort::Call& call : port.Calls()) slots.push_back(call.slot);
    return slots;
  }
  /// The slots called, in order, Reads left out (their number depends on timing).
  std::vector<Slot> SlotsButReads() const {
    std::vector<Slot> slots;
    for (const FakePort::Call& call : port.Calls()) {
      if (call.slot != Slot::Read) slots.push_back(call.slot);
    }
    return slots;
  }
  uint32_t Now() const { return clock->Elapsed(); }

  IJSONParser* Fetch(uint32_t kind) {
    IJSONParser* document = nullptr;
    EXPECT_EQ(engine.GetJOSNParser(kind, &document), PALVEX_SUCCESS) << kind;
    return document;
  }
  int32_t SetValue(const std::string& key, const std::string& value, uint32_t kind) {
    return engine.SetValue(key.data(), static_cast<uint32_t>(key.size()), value.data(),
                           static_cast<uint32_t>(value.size()), kind);
  }

  std::shared_ptr<VirtualClock> clock = MakeVirtualClock();
  FakePort port{clock};
  CPalvex engine{&port, clock};
};

}  // namespace exchange

#endif  // PALVEX_TESTS_ENGINE_EXCHANGE_FIXTURE_H
