// GetBlockDataInfo: the request, five attempts with their pauses, and the block-information
// document that it fills and hands out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "answer_frames.h"
#include "support/document_text.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

using Slot = FakePort::Slot;

const Bytes kRequest = {0x1D, 0x28, 0x49, 0x03, 0x00, 0x36, 0x00, 0x00};
const ByteBuffer kGarbage{0x3F, 0x20, 0x30, 0x00};  // a store's answer, not a block list

class BlockDataInfoTest : public EngineTest {
 protected:
  IJSONParser* info = nullptr;
};

TEST_F(BlockDataInfoTest, SendsTheRequestAndHandsOutTheDocument) {
  port.QueueRead({PALVEX_PORT_OK, BlockInfoAnswer(R"({"Blocks":[{"Name2":"Logo"}]})")});
  ASSERT_RESULT(1, engine.GetBlockDataInfo(&info));
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(R"({"Blocks":[{"Name2":"Logo"}]})", DocumentText(info));
  EXPECT_EQ(std::vector<Bytes>{kRequest}, Writes());
  // Send, then a separate read with no pause between them.
  EXPECT_EQ((std::vector<Slot>{Slot::PrepareSend, Slot::Write, Slot::Read}), Slots());
  EXPECT_EQ(0u, Now());
}

TEST_F(BlockDataInfoTest, JoinsAnAnswerSentInBlocks) {
  port.QueueRead({PALVEX_PORT_OK, BlockInfoAnswer(R"({"a":)", 0x41)});
  port.QueueRead({PALVEX_PORT_OK, BlockInfoAnswer(R"("1"})")});
  ASSERT_RESULT(1, engine.GetBlockDataInfo(&info));
  EXPECT_EQ(R"({"a":"1"})", DocumentText(info));
  EXPECT_EQ((std::vector<Bytes>{kRequest, {0x06}}), Writes());
}

// Up to five attempts of a send (1000 ms) and a read (10000 ms), each failed one followed
// by a 500 ms pause, the fifth too.
struct AttemptCase {
  const char* what;
  std::vector<WriteStep> writes;
  std::vector<ReadStep> reads;
  int32_t result;
  std::vector<uint32_t> requestsAtMs;  // when each attempt's Write came
  uint32_t endsAtMs;
  size_t pauses;  // of 500 ms
};

TEST_F(BlockDataInfoTest, MakesFiveAttemptsWithPauses) {
  const WriteStep fails(PALVEX_PORT_STATE, 0);
  const ReadStep garbage(PALVEX_PORT_OK, kGarbage);
  // After a rejected answer the next send first reads what is left: here nothing.
  const ReadStep drained(PALVEX_PORT_TIMEOUT);
  const std::vector<AttemptCase> cases = {
      // Silent: each read runs its 100 ms reads until more than 10000 ms have passed.
      {"silent printer", {}, {}, PALVEX_ERROR_TIMEOUT, {0, 10600, 21200, 31800, 42400}, 53000, 5},
      // A rejected answer waits out the read's 10000 ms exactly.
      {"malformed every time",
       {},
       {garbage, drained, garbage, drained, garbage, drained, garbage, drained, garbage},
       PALVEX_ERROR_MALFORMED,
       {0, 10500, 21000, 31500, 42000},
       52500,
       5},
      // A failed send waits out its 1000 ms; nothing is read.
      {"send fails every time",
       {fails, fails, fails, fails, fails},
       {},
       PALVEX_ERROR_PORT_STATE,
       {0, 1500, 3000, 4500, 6000},
       7500,
       5},
      {"the last attempt's code counts",
       {fails, fails, fails, fails},
       {},
       PALVEX_ERROR_TIMEOUT,
       {0, 1500, 3000, 4500, 6000},
       16600,
       5},
      {"third attempt succeeds",
       {fails, fails},
       {{PALVEX_PORT_OK, BlockInfoAnswer("{}")}},
       1,
       {0, 1500, 3000},
       3000,
       2},
      {"malformed, then accepted",
       {},
       {garbage, drained, {PALVEX_PORT_OK, BlockInfoAnswer("{}")}},
       1,
       {0, 10500},
       10500,
       1},
  };
  for (const AttemptCase& c : cases) {
    SCOPED_TRACE(c.what);
    EngineRig rig;
    for (const WriteStep& step : c.writes) rig.port.QueueWrite(step);
    for (const ReadStep& step : c.reads) rig.port.QueueRead(step);
    IJSONParser* handed = nullptr;
    EXPECT_RESULT(c.result, rig.engine.GetBlockDataInfo(&handed));
    std::vector<uint32_t> requestsAt;
    for (const FakePort::Call& call : rig.port.CallsTo(Slot::Write)) {
      EXPECT_EQ(kRequest, BytesOf(call.bytes));
      requestsAt.push_back(call.atMs);
    }
    EXPECT_EQ(c.requestsAtMs, requestsAt);
    EXPECT_EQ(c.endsAtMs, rig.Now());
    EXPECT_EQ(c.pauses, rig.PausesOf(500));
    EXPECT_EQ(c.result != 1, handed == nullptr);
  }
}

// The first block of an answer that broke off must not stand in front of the next
// attempt's answer.
TEST_F(BlockDataInfoTest, AnswerThatBrokeOffDoesNotSpoilTheNextAttempt) {
  port.QueueRead({PALVEX_PORT_OK, BlockInfoAnswer(R"({"a":)", 0x41)});
  port.QueueRead({PALVEX_PORT_OK, kGarbage});
  port.QueueRead(ReadStep(PALVEX_PORT_TIMEOUT));  // what the next send drops first: nothing
  port.QueueRead({PALVEX_PORT_OK, BlockInfoAnswer(R"({"a":"1"})")});
  ASSERT_RESULT(1, engine.GetBlockDataInfo(&info));
  EXPECT_EQ(R"({"a":"1"})", DocumentText(info));
  EXPECT_EQ((std::vector<Bytes>{kRequest, {0x06}, kRequest}), Writes());
}

TEST_F(BlockDataInfoTest, DocumentFollowsTheAnswersThatCarryData) {
  port.QueueRead({PALVEX_PORT_OK, BlockInfoAnswer(R"({"a":"1"})")});
  ASSERT_RESULT(1, engine.GetBlockDataInfo(&info));
  IJSONParser* const document = info;

  // No data: neither the variable nor the document changes.
  port.QueueRead({PALVEX_PORT_OK, BlockInfoAnswer("")});
  IJSONParser* untouched = nullptr;
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, engine.GetBlockDataInfo(&untouched));
  EXPECT_EQ(nullptr, untouched);
  EXPECT_EQ(R"({"a":"1"})", DocumentText(document));

  // Every attempt failing: likewise.
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, engine.GetBlockDataInfo(&untouched));
  EXPECT_EQ(nullptr, untouched);
  EXPECT_EQ(R"({"a":"1"})", DocumentText(document));

  // Data that does not parse: the same document, now empty, is handed out. (The drain
  // after the failed attempts finds nothing.)
  port.QueueRead(ReadStep(PALVEX_PORT_TIMEOUT));
  port.QueueRead({PALVEX_PORT_OK, BlockInfoAnswer("not json")});
  IJSONParser* second = nullptr;
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, engine.GetBlockDataInfo(&second));
  EXPECT_EQ(document, second);
  uint32_t needed = 0;
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, document->Serialize(nullptr, 0, &needed));  // no members
}

TEST_F(BlockDataInfoTest, NullInfoTouchesNoPort) {
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, engine.GetBlockDataInfo(nullptr));
  EXPECT_TRUE(port.Calls().empty());
  EXPECT_EQ(0u, Now());
}

TEST(BlockDataInfoNoPort, FiveAttemptsAnswerNoPort) {
  EngineRig portless(EngineRig::On::NoPort);
  IJSONParser* info = nullptr;
  EXPECT_RESULT(PALVEX_ERROR_NO_ENGINE, portless.engine.GetBlockDataInfo(&info));
  EXPECT_EQ(nullptr, info);
  // The link answers at once; only the pauses take time.
  EXPECT_EQ(std::vector<uint32_t>(5, 500), portless.clock->Sleeps());
}

}  // namespace
