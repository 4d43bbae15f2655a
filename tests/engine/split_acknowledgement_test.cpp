// SetBlockData polls for the printer's acknowledgement in reads of 500 ms: an
// acknowledgement that arrives across two polls is joined, whatever status the port gave
// its first part.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

const uint8_t kData[] = {0xCC};

int32_t Store(CPalvex& engine, uint32_t timeout = 0) {
  return engine.SetBlockData("A", 1, "B", 1, kData, sizeof kData, timeout);
}

TEST(SplitAcknowledgementTest, AnswerAcrossTwoPollsIsJoined) {
  struct Row {
    const char* name;
    uint32_t firstPartStatus;
  };
  const Row rows[] = {{"nothing more yet", PALVEX_PORT_TIMEOUT},
                      {"no data yet", PALVEX_PORT_NO_DATA}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineRig rig;
    // "? " 300 ms after the send, in the first poll; "0" and its terminator at 700 ms,
    // read by the second poll at 1100 ms.
    rig.port.QueueRead(ReadStep(row.firstPartStatus, {0x3F, 0x20}).AfterWrite(300));
    rig.port.QueueRead(ReadStep(PALVEX_PORT_OK, {0x30, 0x00}).AfterWrite(700));
    EXPECT_RESULT(PALVEX_SUCCESS, Store(rig.engine));
    EXPECT_EQ(1100u, rig.Now());
  }
}

TEST(SplitAcknowledgementTest, RefusalAcrossTwoPollsIsReported) {
  EngineRig rig;
  rig.port.QueueRead(ReadStep(PALVEX_PORT_TIMEOUT, {0x3F}).AfterWrite(400));
  rig.port.QueueRead(ReadStep(PALVEX_PORT_OK, {0x20, 0x31, 0x00}).AfterWrite(900));
  EXPECT_RESULT(PALVEX_ERROR_WRITE_REFUSED, Store(rig.engine));
}

// A first part and then silence: -64 only once the whole wait has passed.
TEST(SplitAcknowledgementTest, UnfinishedAnswerTimesOutAfterTheWholeWait) {
  EngineRig rig;
  rig.port.QueueRead(ReadStep(PALVEX_PORT_NO_DATA, {0x3F, 0x20}).AfterWrite(100));
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, Store(rig.engine, 3000));
  EXPECT_GT(rig.Now(), 3000u);
  EXPECT_LT(rig.Now(), 3000u + 1100u);
}

}  // namespace
