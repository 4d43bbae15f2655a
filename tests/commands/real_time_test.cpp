// Real-time commands DLE DC4 n and the parser of their "7"-framed answers.
#include <gtest/gtest.h>

#include "commands/byte_text.h"
#include "commands/real_time_command.h"
#include "commands/real_time_parser.h"
#include "palvex/palvex.h"
#include "support/result_assert.h"

namespace {

// A code 6 command is the 3-byte header, the data and a 7-byte suffix, so {0x01, 0x03} gives 3 + 2
// + 7 = 12 bytes. Code 8 without data gives 3 + 7 = 10. The 0x00 and 0xFF passed as m leave the
// code 6 bytes unchanged, apart from the data itself.
TEST(RealTimeCommandTest, BuildsTheCommandOfEveryFunctionCode) {
  const ByteBuffer enter = {0x01, 0x03};
  const ByteBuffer leave = {0x01, 0x01};
  const BuildCase cases[] = {
      {6, 0x00, &enter, {0x10, 0x14, 0x06, 0x01, 0x03, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08}},
      {6, 0xFF, &leave, {0x10, 0x14, 0x06, 0x01, 0x01, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08}},
      {8, 0x00, nullptr, {0x10, 0x14, 0x08, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08}},
      {102, 0x00, nullptr, {0x10, 0x14, 0x66}},
      {102, 0xFF, nullptr, {0x10, 0x14, 0x66}},  // m is not used
      {102, 0x00, &enter, {0x10, 0x14, 0x66, 0x01, 0x03}},
      {7, 0x00, &enter, {0x10, 0x14, 0x07, 0x01, 0x03}},  // no suffix but for 6 and 8
      {0, 0x00, nullptr, {0x10, 0x14, 0x00}},
  };
  ExpectBuilds<CRealTimeCommand>(cases);
}

// The longer command is built first on purpose: had the second build appended, GetBytes would
// return 12 + 3 = 15 bytes instead of 3.
TEST(RealTimeCommandTest, ABuildReplacesTheEarlierCommand) {
  CRealTimeCommand command;
  const ByteBuffer enter = {0x01, 0x03};
  ASSERT_RESULT(PALVEX_SUCCESS, command.Build(6, 0x00, &enter));
  ASSERT_RESULT(PALVEX_SUCCESS, command.Build(102, 0x00, nullptr));
  ByteBuffer out;
  ASSERT_RESULT(PALVEX_SUCCESS, command.GetBytes(&out));
  EXPECT_EQ((ByteBuffer{0x10, 0x14, 0x66}), out);
}

TEST(RealTimeParserTest, ChecksFrameIdentifierAndTerminator) {
  // An accepted reply is 0x37, the identifier of the function that was set (0x5C for 6, 0x25 for
  // 8, 0x4D 0x43 for 102), the data and a closing 0x00. An empty reply is reported before an
  // unknown function, so function 7 gives -6000 for no bytes and -9995 for a good frame.
  const ParseCase cases[] = {
      {"mode answer", 6, {0x37, 0x5C, 0x30, 0x00}, 1, {0x30}},
      {"leading bytes skipped", 6, {0x00, 0x37, 0x5C, 0x41, 0x00}, 1, {0x41}},
      {"empty data", 6, {0x37, 0x5C, 0x00}, 1, {}},
      {"bytes after an inner zero kept",
       6,
       {0x37, 0x5C, 0x30, 0x00, 0x31, 0x00},
       1,
       {0x30, 0x00, 0x31}},
      {"function 8", 8, {0x37, 0x25, 0x31, 0x32, 0x00}, 1, {0x31, 0x32}},
      {"function 102", 102, {0x37, 0x4D, 0x43, 0x58, 0x00}, 1, {0x58}},
      {"only the first 7 counts", 6, {0x37, 0x25, 0x41, 0x00, 0x37, 0x5C, 0x41, 0x00}, -9991, {}},
      {"identifier of another code", 8, {0x37, 0x5C, 0x30, 0x00}, -9991, {}},
      {"second identifier byte wrong", 102, {0x37, 0x4D, 0x44, 0x00}, -9991, {}},
      {"no 7", 6, {0x41, 0x5C, 0x30, 0x00}, -9991, {}},
      {"garbage", 6, {0xFF, 0xFE, 0x00, 0x13}, -9991, {}},
      {"empty reply", 6, {}, -6000, {}},
      {"unknown function", 7, {0x37, 0x5C, 0x30, 0x00}, -9995, {}},
      {"function 0", 0, {0x37, 0x5C, 0x30, 0x00}, -9995, {}},
      {"empty before unknown", 7, {}, -6000, {}},
  };
  ExpectParses<CRealTimeParser>(cases);
}

// The link offers the growing receive buffer again after each piece: every cut of a good
// answer is incomplete, and no cut reads past its end.
TEST(RealTimeParserTest, EveryCutOfAnAnswerIsIncomplete) {
  // No answer here may hold a zero inside its data. A cut just behind that zero would itself be a
  // complete frame and would succeed.
  struct Case {
    uint8_t function;
    ByteBuffer answer;
    ByteBuffer data;
  } cases[] = {
      {6, {0x13, 0x37, 0x5C, 0x30, 0x00}, {0x30}},
      {102, {0x37, 0x4D, 0x43, 0x58, 0x59, 0x00}, {0x58, 0x59}},
  };
  for (const auto& c : cases) {
    CRealTimeParser parser;
    parser.SetFunction(c.function);
    // The cuts start at 1 because an empty reply has its own result code, and they stop one byte
    // short of the whole answer.
    for (size_t cut = 1; cut < c.answer.Size(); ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_RESULT(PALVEX_ERROR_MALFORMED, parser.Parse(Prefix(c.answer, cut)));
    }
    // The parser that has just refused every cut gets the whole answer, so a refusal must leave
    // nothing behind that disturbs a later Parse.
    EXPECT_RESULT(PALVEX_SUCCESS, parser.Parse(Prefix(c.answer, c.answer.Size())));
    ByteBuffer out;
    parser.GetData(&out);
    EXPECT_EQ(c.data, out);
  }
}

TEST(RealTimeParserTest, EachParseStartsAfresh) {
  CRealTimeParser parser;
  parser.SetFunction(6);
  ASSERT_RESULT(PALVEX_SUCCESS, parser.Parse(ByteBuffer{0x37, 0x5C, 0x30, 0x00}));
  ASSERT_RESULT(PALVEX_SUCCESS, parser.Parse(ByteBuffer{0x37, 0x5C, 0x31, 0x00}));
  ByteBuffer out;
  parser.GetData(&out);
  EXPECT_EQ((ByteBuffer{0x31}), out);  // replaced, not appended

  // 0x25 is the identifier of function 8, while this parser is still set to 6. The failed Parse
  // must also drop the 0x31 accepted before it, or a caller could take old data for the new
  // answer.
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, parser.Parse(ByteBuffer{0x37, 0x25, 0x31, 0x00}));
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, parser.GetData(&out));  // a failure leaves no data
}

}  // namespace
