// A printer that sends each answer twice: an exact copy of the last answer, in front of
// the next answer's first block and taken by no parser, is dropped; anything else is
// left to the parsers as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/link_fixture.h"
#include "support/result_assert.h"

namespace {

constexpr uint32_t kTimeoutMs = 1000;
const ByteBuffer kLast{0x37, 0x5C, 0x30, 0x00};  // the answer of the exchange before
const ByteBuffer kNext{0x3F, 0x20, 0x30, 0x00};  // the answer asked for now
constexpr int32_t kNo = PALVEX_ERROR_MALFORMED;

struct Row {
  const char* name;
  std::vector<ByteBuffer> answers;  // each read with PALVEX_PORT_OK
  std::vector<int32_t> parses;      // what the parser says to each answer it is shown
  int32_t result;
  ByteBuffer data;  // what the parser took
};

TEST(RepeatedAnswerLinkTest, OnlyAnExactCopyInFrontIsDropped) {
  const ByteBuffer offByOne{0x37, 0x5C, 0x31, 0x00};
  const std::vector<Row> rows = {
      {"copy in front", {kLast, kNext}, {kNo, kParseComplete}, PALVEX_SUCCESS, kNext},
      {"two copies in front",
       {kLast, kLast, kNext},
       {kNo, kNo, kParseComplete},
       PALVEX_SUCCESS,
       kNext},
      // Not a copy: the answer it always was.
      {"a byte off", {offByOne, kNext}, {kNo, kParseComplete}, kNo, {}},
      // A copy that the parser takes cannot be told from the answer: nothing is guessed.
      {"copy taken", {kLast, kNext}, {kParseComplete}, PALVEX_SUCCESS, kLast},
      {"copies past the limit",
       {kLast, kLast, kLast, kLast, kLast, kNext},
       {kNo, kNo, kNo, kNo, kNo, kParseComplete},
       kNo,
       {}},
      // Behind a first block, a copy is part of the answer and fails it.
      {"copy after the first block",
       {kNext, kLast, kNext},
       {kParseMoreBlocks, kNo, kParseComplete},
       kNo,
       kNext},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LinkRig rig;
    StubCommand command({0xAA});
    rig.port.QueueRead({PALVEX_PORT_OK, kLast});
    ScriptedParser before({kParseComplete});
    ASSERT_RESULT(PALVEX_SUCCESS, rig.link.Transact(&command, &before, kTimeoutMs));

    for (const ByteBuffer& answer : row.answers) rig.port.QueueRead({PALVEX_PORT_OK, answer});
    ScriptedParser parser(row.parses);
    const uint32_t start = rig.Now();
    EXPECT_RESULT(row.result, rig.link.Transact(&command, &parser, kTimeoutMs));
    EXPECT_EQ(row.data, parser.data);
    // A success comes at once (the answers were all there); a failure waits out the
    // time-out, as it always did.
    EXPECT_EQ(row.result == PALVEX_SUCCESS ? 50u : kTimeoutMs, rig.Now() - start);
  }
}

// A copy followed by nothing is what a silent printer gives: the same result, the same
// time.
TEST(RepeatedAnswerLinkTest, CopyAloneEndsAsSilence) {
  uint32_t took[2] = {0, 0};
  int32_t results[2] = {0, 0};
  for (int copy = 0; copy < 2; ++copy) {
    LinkRig rig;
    StubCommand command({0xAA});
    rig.port.QueueRead({PALVEX_PORT_OK, kLast});
    ScriptedParser before({kParseComplete});
    ASSERT_RESULT(PALVEX_SUCCESS, rig.link.Transact(&command, &before, kTimeoutMs));
    if (copy == 1) rig.port.QueueRead({PALVEX_PORT_OK, kLast});
    ScriptedParser parser({kNo});
    const uint32_t start = rig.Now();
    results[copy] = rig.link.Transact(&command, &parser, kTimeoutMs);
    took[copy] = rig.Now() - start;
  }
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, results[1]);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(took[0], took[1]);
}

}  // namespace
