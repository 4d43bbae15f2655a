// The transmit-status request GS r n and the parser of its two answer forms.
#include <gtest/gtest.h>

#include "commands/byte_text.h"
#include "commands/transmit_status_command.h"
#include "commands/transmit_status_parser.h"
#include "palvex/palvex.h"
#include "support/result_assert.h"

namespace {

// Only function codes 1 and 81 are known; 81 is 0x51, the third byte of its request. The
// neighbours 0, 2 and 0x52 are refused.
TEST(TransmitStatusCommandTest, BuildsOnlyTheTwoKnownRequests) {
  const ByteBuffer extra = {0xAA};
  struct Case {
    uint8_t function;
    uint8_t m;
    const ByteBuffer* data;
    int32_t result;
    ByteBuffer expected;
  } cases[] = {
      {1, 0xFF, nullptr, 1, {0x1D, 0x72, 0x01}},
      {81, 0x00, nullptr, 1, {0x1D, 0x72, 0x51}},
      {81, 0x07, &extra, 1, {0x1D, 0x72, 0x51}},  // m and data are not used
      {2, 0x00, nullptr, -9995, {}},
      {0, 0x00, nullptr, -9995, {}},
      {0x51 + 1, 0x00, nullptr, -9995, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.function));
    CTransmitStatusCommand command;
    // Without this first build, a refused build that kept the previous command would go unnoticed.
    ASSERT_RESULT(PALVEX_SUCCESS, command.Build(1, 0xFF, nullptr));  // an earlier command
    EXPECT_RESULT(c.result, command.Build(c.function, c.m, c.data));
    ByteBuffer out;
    // An empty expectation marks a refused build. This works because both known requests have
    // three bytes.
    EXPECT_RESULT(c.expected.Empty() ? PALVEX_ERROR_NO_DATA : PALVEX_SUCCESS,
                  command.GetBytes(&out));
    EXPECT_EQ(c.expected, out);
  }
}

TEST(TransmitStatusParserTest, AcceptsAStatusByteOrAFramedText) {
  // For function 1 the reply must be exactly one byte with bits 0x80 and 0x10 clear: 0x6F passes,
  // since its set bits are 0x40, 0x20 and the low four, while 0x90 fails on both. For function 81
  // the frame 0x37 0x42 must stand at the very start, unlike the real-time parser, which skips
  // leading bytes.
  const ParseCase cases[] = {
      {"status byte", 1, {0x0C}, 1, {0x0C}},
      {"status byte zero", 1, {0x00}, 1, {0x00}},
      {"status byte, other bits set", 1, {0x6F}, 1, {0x6F}},
      {"bit 0x80 set", 1, {0x80}, -9991, {}},
      {"bit 0x10 set", 1, {0x10}, -9991, {}},
      {"both bits set", 1, {0x90}, -9991, {}},
      {"two bytes", 1, {0x0C, 0x0C}, -9991, {}},
      {"text", 81, {0x37, 0x42, 0x41, 0x00}, 1, {0x41}},
      {"empty text", 81, {0x37, 0x42, 0x00}, 1, {}},
      {"wrong identifier", 81, {0x37, 0x41, 0x41, 0x00}, -9991, {}},
      {"wrong first byte", 81, {0x38, 0x42, 0x41, 0x00}, -9991, {}},
      {"leading bytes are not skipped", 81, {0x00, 0x37, 0x42, 0x41, 0x00}, -9991, {}},
      {"a status byte for the text", 81, {0x0C}, -9991, {}},
      {"empty reply", 1, {}, -6000, {}},
      {"unknown function", 2, {0x0C}, -9995, {}},
      {"empty before unknown", 2, {}, -6000, {}},
  };
  ExpectParses<CTransmitStatusParser>(cases);
}

TEST(TransmitStatusParserTest, EveryCutOfATextIsIncomplete) {
  // Two data bytes let one cut fall inside the text. The loop starts at 1, as an empty reply gives
  // another code than a cut one.
  const ByteBuffer answer = {0x37, 0x42, 0x41, 0x42, 0x00};
  CTransmitStatusParser parser;
  parser.SetFunction(81);
  for (size_t cut = 1; cut < answer.Size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_RESULT(PALVEX_ERROR_MALFORMED, parser.Parse(Prefix(answer, cut)));
  }
  ASSERT_RESULT(PALVEX_SUCCESS, parser.Parse(answer));
  ByteBuffer out;
  parser.GetData(&out);
  EXPECT_EQ((ByteBuffer{0x41, 0x42}), out);
}

TEST(TransmitStatusParserTest, AFailureAfterAnAcceptedAnswerLeavesNoData) {
  CTransmitStatusParser parser;
  parser.SetFunction(1);
  // An accepted answer comes first so that there is data to lose; the two-byte reply after it is
  // refused and must clear it.
  ASSERT_RESULT(PALVEX_SUCCESS, parser.Parse(ByteBuffer{0x0C}));
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, parser.Parse(ByteBuffer{0x0C, 0x37}));
  ByteBuffer out;
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, parser.GetData(&out));
}

}  // namespace
