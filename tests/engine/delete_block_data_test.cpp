// DeleteBlockData: the request on the wire, its time-out and the results.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "answer_frames.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

using Slot = FakePort::Slot;

// Lengths come from size(), so the names reach the engine as counted text; the tests with null
// pointers or false lengths call DeleteBlockData directly instead.
int32_t Delete(CPalvex& engine, const std::string& name1, const std::string& name2) {
  return engine.DeleteBlockData(name1.data(), static_cast<uint32_t>(name1.size()), name2.data(),
                                static_cast<uint32_t>(name2.size()));
}

class DeleteBlockDataTest : public EngineTest {};

TEST_F(DeleteBlockDataTest, SendsNamesThenReadsAfterTheLinkPause) {
  port.QueueRead({PALVEX_PORT_OK, WriteAnswer("0")});
  EXPECT_RESULT(1, Delete(engine, "A", "B"));
  // The length field 0x06 0x00 is low byte first and counts what follows it: 0x35 0x00, then each
  // name with its closing zero, so 1 + 1 + 4 = 6.
  EXPECT_EQ(
      (std::vector<Bytes>{{0x1D, 0x28, 0x49, 0x06, 0x00, 0x35, 0x00, 0x41, 0x00, 0x42, 0x00}}),
      Writes());
  EXPECT_EQ((std::vector<Slot>{Slot::PrepareSend, Slot::Write, Slot::Read}), Slots());
  EXPECT_EQ(50u, port.CallsTo(Slot::Read)[0].atMs);
}

TEST_F(DeleteBlockDataTest, TurnsTheAnswerIntoTheResult) {
  struct Case {
    const char* what;
    std::vector<ReadStep> reads;
    int32_t result;
    uint32_t endsAtMs;
  };
  // A complete answer, even a refusal or one without data, ends the call at 50 ms; only failed
  // transactions run on to the time-out.
  const std::vector<Case> cases = {
      {"deleted", {{PALVEX_PORT_OK, WriteAnswer("0")}}, 1, 50},
      {"refused", {{PALVEX_PORT_OK, WriteAnswer("1")}}, PALVEX_ERROR_WRITE_REFUSED, 50},
      {"answer without data", {{PALVEX_PORT_OK, WriteAnswer("")}}, PALVEX_ERROR_NO_DATA, 50},
      // A failed transaction waits out its 10000 ms.
      {"malformed answer",
       {{PALVEX_PORT_OK, {0x3F, 0x70, 0x40, 0x30, 0x00}}},
       PALVEX_ERROR_MALFORMED,
       10000},
      {"read fails", {{PALVEX_PORT_IO_LAST, {}}}, PALVEX_ERROR_PORT_IO, 10000},
      // Silent: the first read comes 50 ms after the send, then 100 ms reads until more
      // than 10000 ms have passed in the receive.
      {"silent printer", {}, PALVEX_ERROR_TIMEOUT, 10150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig per case starts the clock at 0 and leaves no queued reads behind, so endsAtMs can
    // be an absolute time.
    EngineRig rig;
    for (const ReadStep& step : c.reads) rig.port.QueueRead(step);
    EXPECT_RESULT(c.result, Delete(rig.engine, "A", "B"));
    // For the silent printer, 100 reads bring the receive to exactly 10000 ms, which is not yet
    // more, so a 101st follows: 50 + 10100 = 10150.
    EXPECT_EQ(c.endsAtMs, rig.Now());
  }
}

TEST_F(DeleteBlockDataTest, ArgumentFailuresTouchNoPort) {
  const char* name = "A";
  struct Case {
    const char* what;
    const char* name1;
    uint32_t name1Length;
    const char* name2;
    uint32_t name2Length;
  };
  // 0xFFFA + 2 + 4 is 0x10000, one past the field. In the last row a 32-bit sum would wrap to 2
  // and look valid. The name holds a single character, so these lengths must be rejected before
  // any byte is read.
  const std::vector<Case> cases = {
      {"name1 null", nullptr, 1, name, 1},
      {"name1Length 0", name, 0, name, 1},
      {"name2 null", name, 1, nullptr, 1},
      {"name2Length 0", name, 1, name, 0},
      // A + B + 4 > 0xFFFF: the 2-byte length field cannot count them; never read.
      {"names too long", name, 0xFFFA, name, 2},
      {"names far too long", name, 0xFFFFFFFFu, name, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                  engine.DeleteBlockData(c.name1, c.name1Length, c.name2, c.name2Length));
  }
  EXPECT_TRUE(port.Calls().empty());
}

TEST_F(DeleteBlockDataTest, LongestNamesFillTheLengthField) {
  // A + B + 4 = 0xFFFF.
  const std::string name1(0xFFFA, 'n');
  port.QueueRead({PALVEX_PORT_OK, WriteAnswer("0")});
  EXPECT_RESULT(1, Delete(engine, name1, "B"));
  const Bytes written = BytesOf(port.Written());
  // The 9 extra bytes are the 5 up to the length field, 0x35 0x00 and the two closing zeros.
  ASSERT_EQ(0xFFFAu + 1u + 9u, written.size());
  EXPECT_EQ((Bytes{0x1D, 0x28, 0x49, 0xFF, 0xFF}), Bytes(written.begin(), written.begin() + 5));
}

TEST(DeleteBlockDataNoPort, AnswersNoPortAtOnce) {
  EngineRig portless(EngineRig::On::NoPort);
  EXPECT_RESULT(PALVEX_ERROR_NO_ENGINE, Delete(portless.engine, "A", "B"));
  // An unmoved clock shows that neither the 50 ms pause nor the time-out was waited out.
  EXPECT_EQ(0u, portless.Now());
}

}  // namespace
