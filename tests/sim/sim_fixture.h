// A simulated printer on a virtual clock, driven byte by byte through its port slots,
// and the exchanges the link makes with it through the real command classes and parsers.
#ifndef PALVEX_TESTS_SIM_SIM_FIXTURE_H
#define PALVEX_TESTS_SIM_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_buffer.h"
#include "sim/sim_printer.h"
#include "support/result_assert.h"
#include "support/virtual_clock.h"

namespace palvex::sim::testing {

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

/// A GS ( I (2-byte length) or GS 8 I (4-byte length) frame around `function` and
/// `payload`, laid out as the engine sends it.
inline Bytes Frame(uint8_t function, const Bytes& payload, bool wide = false) {
  Bytes frame{0x1D, static_cast<uint8_t>(wide ? 0x38 : 0x28), 0x49};
  const uint32_t length = static_cast<uint32_t>(payload.size()) + 1;
  for (int i = 0; i < (wide ? 4 : 2); ++i) frame.push_back(static_cast<uint8_t>(length >> (8 * i)));
  frame.push_back(function);
  return Cat(frame, payload);
}

inline const Bytes kModeIn{0x10, 0x14, 0x06, 0x01, 0x03, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08};
inline const Bytes kModeOut{0x10, 0x14, 0x06, 0x01, 0x01, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08};
inline const Bytes kReset{0x1B, 0x40};
inline const Bytes kAckByte{0x06};

/// What one Read gave.
struct ReadResult {
  uint32_t status;
  Bytes bytes;
};

class SimTest : public ::testing::Test {
 protected:
  SimTest() : clock(MakeVirtualClock()), printer([c = clock] { return c->NowMs(); }) {}

  /// Writes `bytes` in one Write; expects them all taken with status 0.
  void Send(const Bytes& bytes) {
    uint32_t written = 0;
    ASSERT_PORT_STATUS(PALVEX_PORT_OK,
                       printer.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written,
                                     100));
    ASSERT_EQ(bytes.size(), written);
  }

  ReadResult ReadOnce(uint32_t size = 65791) {
    std::vector<uint8_t> buffer(size);
    uint32_t count = 0;
    const uint32_t status = printer.Read(buffer.data(), size, &count, 100);
    buffer.resize(count);
    return {status, buffer};
  }

  /// Reads until a Read ends a block with status 0 or gives nothing; the bytes joined.
  Bytes ReadBlock() {
    Bytes joined;
    for (;;) {
      ReadResult r = ReadOnce();
      joined = Cat(joined, r.bytes);
      if (r.status == PALVEX_PORT_OK || r.bytes.empty()) return joined;
    }
  }

  /// Sends `command` and reads its (first) answer block.
  Bytes Exchange(const Bytes& command) {
    Send(command);
    return ReadBlock();
  }

  std::shared_ptr<VirtualClock> clock;
  SimPrinter printer;
};

}  // namespace palvex::sim::testing

#endif  // PALVEX_TESTS_SIM_SIM_FIXTURE_H
