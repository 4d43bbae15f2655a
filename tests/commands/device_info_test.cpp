// The device-information family: GS ( I and GS 8 I commands, and the parser of the plain,
// multi-block and length-prefixed answers with its fall-back from 149 and 152.
#include <gtest/gtest.h>

#include <vector>

#include "commands/byte_text.h"
#include "commands/device_info_command.h"
#include "commands/device_info_parser.h"
#include "palvex/palvex.h"
#include "support/result_assert.h"

namespace {

// --- commands ---------------------------------------------------------------------------

TEST(DeviceInfoCommandTest, BuildsBothHeadersAndLengthWidths) {
  // BuildCase keeps only a pointer to its data, so these buffers must outlive the table.
  const ByteBuffer text = {0x41, 0x42, 0x43};
  const ByteBuffer one = {0x41};
  const ByteBuffer block = {0x00, 0x41};
  const ByteBuffer none;
  // The count covers the function code, m when it is written, and the data: code 50 with m = 0 and
  // three data bytes gives 1 + 1 + 3 = 5. Codes 50 and 51 take the 1D 38 49 header with a
  // four-byte count, the other codes here 1D 28 49 with two bytes. An empty buffer builds like no
  // data at all, and 0xFE is written as an ordinary m.
  const BuildCase cases[] = {
      {49, 0x00, nullptr, {0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x00}},
      {49, 0xFF, nullptr, {0x1D, 0x28, 0x49, 0x01, 0x00, 0x31}},  // 0xFF: no parameter byte
      {50, 0x00, &text, {0x1D, 0x38, 0x49, 0x05, 0x00, 0x00, 0x00, 0x32, 0x00, 0x41, 0x42, 0x43}},
      {51, 0xFF, &one, {0x1D, 0x38, 0x49, 0x02, 0x00, 0x00, 0x00, 0x33, 0x41}},
      {52, 0x00, &block, {0x1D, 0x28, 0x49, 0x04, 0x00, 0x34, 0x00, 0x00, 0x41}},
      {53, 0x01, nullptr, {0x1D, 0x28, 0x49, 0x02, 0x00, 0x35, 0x01}},
      {54, 0xFF, &none, {0x1D, 0x28, 0x49, 0x01, 0x00, 0x36}},
      {54, 0xFE, &one, {0x1D, 0x28, 0x49, 0x03, 0x00, 0x36, 0xFE, 0x41}},
  };
  ExpectBuilds<CDeviceInfoCommand>(cases);
}

// A refused build must not leave an earlier command behind to be sent by mistake.
TEST(DeviceInfoCommandTest, RefusesUnknownCodesAndOversizedShortFrames) {
  const ByteBuffer fits = Counting(0xFFFE);     // with m = 0xFF: count 0xFFFF
  const ByteBuffer tooLong = Counting(0xFFFF);  // with m = 0xFF: count 0x10000
  const ByteBuffer large = Counting(0x10000);
  // In the sizes, 6 is three header bytes, a two-byte count and the function code; 8 is the same
  // with a four-byte count. The last row adds 0x10001 for m and its 0x10000 data bytes.
  struct Case {
    const char* name;
    uint8_t function;
    uint8_t m;
    const ByteBuffer* data;
    int32_t result;
    size_t size;  // of the command built, 0 when refused
  } cases[] = {
      {"48", 48, 0x00, nullptr, -9995, 0},
      {"55", 55, 0x00, nullptr, -9995, 0},
      {"0", 0, 0x00, nullptr, -9995, 0},
      {"149 is a parser code only", 149, 0x00, nullptr, -9995, 0},
      {"152 is a parser code only", 152, 0x00, nullptr, -9995, 0},
      {"short frame at its limit", 52, 0xFF, &fits, 1, 6 + 0xFFFE},
      {"short frame, count over 16 bits", 52, 0xFF, &tooLong, -5000, 0},
      {"short frame, m tips it over", 52, 0x00, &fits, -5000, 0},
      {"function 49 too", 49, 0x00, &fits, -5000, 0},
      {"long frame has room", 51, 0x00, &large, 1, 8 + 0x10001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDeviceInfoCommand command;
    // This valid command gives GetBytes something to return, so a refused build that left it in
    // place would fail the PALVEX_ERROR_NO_DATA check below.
    ASSERT_RESULT(PALVEX_SUCCESS, command.Build(49, 0x00, nullptr));
    EXPECT_RESULT(c.result, command.Build(c.function, c.m, c.data));
    ByteBuffer out;
    EXPECT_RESULT(c.size == 0 ? PALVEX_ERROR_NO_DATA : PALVEX_SUCCESS, command.GetBytes(&out));
    EXPECT_EQ(c.size, out.Size());
  }
}

TEST(DeviceInfoCommandTest, LengthFieldsAtTheirLimits) {
  CDeviceInfoCommand command;
  const ByteBuffer fits = Counting(0xFFFE, 0x20);
  // The function code and 0xFFFE data bytes make 0xFFFF, the largest count two bytes hold. Writing
  // m as well would go one over, hence m = 0xFF.
  ASSERT_RESULT(PALVEX_SUCCESS, command.Build(53, 0xFF, &fits));
  ByteBuffer out;
  ASSERT_RESULT(PALVEX_SUCCESS, command.GetBytes(&out));
  EXPECT_EQ((ByteBuffer{0x1D, 0x28, 0x49, 0xFF, 0xFF, 0x35}), ByteBuffer(out.Data(), 6));
  EXPECT_EQ(fits, ByteBuffer(out.Data() + 6, out.Size() - 6));

  const ByteBuffer large = Counting(0x10000, 0x20);
  // The count is 1 + 1 + 0x10000 = 0x10002, low byte first: 02 00 01 00. Building on the same
  // object also shows that a new command replaces the earlier one instead of following it.
  ASSERT_RESULT(PALVEX_SUCCESS, command.Build(50, 0x00, &large));
  ASSERT_RESULT(PALVEX_SUCCESS, command.GetBytes(&out));
  EXPECT_EQ((ByteBuffer{0x1D, 0x38, 0x49, 0x02, 0x00, 0x01, 0x00, 0x32, 0x00}),
            ByteBuffer(out.Data(), 9));
  // Data starts at 9: three header bytes, four count bytes, the function code and m.
  EXPECT_EQ(large, ByteBuffer(out.Data() + 9, out.Size() - 9));
}

// --- parser -----------------------------------------------------------------------------

TEST(DeviceInfoParserTest, PlainAnswers) {
  // A plain answer opens with two bytes fixed by the function code and ends with a zero that is
  // not part of the data. Codes 49, 52 and 54, and those outside the family, then have a status
  // byte: 0x40 gives result 1, 0x41 gives 2 for more blocks, and neither reaches the data. Codes
  // 50, 51 and 53 have none, so their third byte is already data: 0x41 there is kept and the
  // result stays 1.
  const ParseCase cases[] = {
      {"device information", 49, {0x37, 0x7E, 0x40, 0x7B, 0x7D, 0x00}, 1, {0x7B, 0x7D}, 49},
      {"more blocks follow", 49, {0x37, 0x7E, 0x41, 0x7B, 0x7D, 0x00}, 2, {0x7B, 0x7D}, 49},
      {"empty device information", 49, {0x37, 0x7E, 0x40, 0x00}, 1, {}, 49},
      {"write answer", 50, {0x3F, 0x20, 0x30, 0x00}, 1, {0x30}, 50},
      {"write answer, no status byte read", 50, {0x3F, 0x20, 0x41, 0x00}, 1, {0x41}, 50},
      {"set block", 51, {0x3F, 0x20, 0x30, 0x00}, 1, {0x30}, 51},
      {"get block", 52, {0x3F, 0x70, 0x40, 0x34, 0x31, 0x00}, 1, {0x34, 0x31}, 52},
      {"delete block", 53, {0x3F, 0x20, 0x31, 0x00}, 1, {0x31}, 53},
      {"block list", 54, {0x3F, 0x71, 0x41, 0x7B, 0x00}, 2, {0x7B}, 54},
      {"bytes after an inner zero kept",
       50,
       {0x3F, 0x20, 0x30, 0x00, 0x31, 0x00},
       1,
       {0x30, 0x00, 0x31},
       50},
      {"other codes: FF FF form", 0, {0xFF, 0xFF, 0x40, 0x41, 0x00}, 1, {0x41}, 0},
      {"other codes: more blocks", 48, {0xFF, 0xFF, 0x41, 0x41, 0x00}, 2, {0x41}, 48},
  };
  // An empty answer can still parse: the row without data expects result 1 from Parse and
  // PALVEX_ERROR_NO_DATA from GetData.
  ExpectParses<CDeviceInfoParser>(cases);
}

TEST(DeviceInfoParserTest, MalformedAndIncompleteAnswers) {
  // An empty reply has a result of its own, -6000; the other rows share -9991, whether the reply
  // is cut short or of the wrong form. The caller therefore cannot tell from the result if more
  // bytes would help. In the row with two zeros the first stands where code 52 wants 0x40 or 0x41,
  // so it does not count as a terminator.
  const ParseCase cases[] = {
      {"empty reply", 49, {}, -6000, {}, 49},
      {"wrong first byte", 50, {0x37, 0x20, 0x30, 0x00}, -9991, {}, 50},
      {"answer of another code", 52, {0x3F, 0x20, 0x30, 0x00}, -9991, {}, 52},
      {"wrong identifier", 49, {0x37, 0x7F, 0x40, 0x00}, -9991, {}, 49},
      {"only the first byte", 50, {0x3F}, -9991, {}, 50},
      {"first two bytes only", 53, {0x3F, 0x20}, -9991, {}, 53},
      {"status byte missing", 54, {0x3F, 0x71, 0x40}, -9991, {}, 54},
      {"status byte wrong", 54, {0x3F, 0x71, 0x42, 0x7B, 0x00}, -9991, {}, 54},
      {"data is not a status byte", 49, {0x37, 0x7E, 0x7B, 0x7D, 0x00}, -9991, {}, 49},
      {"no terminator yet", 49, {0x37, 0x7E, 0x40, 0x7B, 0x7D}, -9991, {}, 49},
      {"the zero is the status place", 52, {0x3F, 0x70, 0x00, 0x00}, -9991, {}, 52},
      {"leading bytes are not skipped", 50, {0x00, 0x3F, 0x20, 0x30, 0x00}, -9991, {}, 50},
      {"other codes want FF FF", 0, {0x3F, 0x20, 0x30, 0x00}, -9991, {}, 0},
      {"garbage", 49, {0x13, 0x88, 0xFF, 0x00, 0x37}, -9991, {}, 49},
  };
  ExpectParses<CDeviceInfoParser>(cases);
}

TEST(DeviceInfoParserTest, LengthPrefixedAnswers) {
  // After 0x53 come the identifier (0x23 for 152, 0x24 for 149), the status byte and a two-byte
  // length; no zero closes the data, so zeros inside and at the end are kept. The announced length
  // is a minimum: with 3 announced and two bytes present the answer is refused. A length of zero
  // with nothing after it is refused as well.
  const ParseCase cases[] = {
      {"raw block", 152, {0x53, 0x23, 0x40, 0x02, 0x00, 0xAA, 0xBB}, 1, {0xAA, 0xBB}, 152},
      {"raw block with zeros",
       152,
       {0x53, 0x23, 0x40, 0x03, 0x00, 0x00, 0xAA, 0x00},
       1,
       {0x00, 0xAA, 0x00},
       152},
      {"more blocks follow", 152, {0x53, 0x23, 0x41, 0x01, 0x00, 0xAA}, 2, {0xAA}, 152},
      {"extended device information", 149, {0x53, 0x24, 0x40, 0x01, 0x00, 0x7B}, 1, {0x7B}, 149},
      // Every byte after the length field is the block's, also beyond the announced count.
      {"more bytes than announced",
       152,
       {0x53, 0x23, 0x40, 0x01, 0x00, 0xAA, 0xBB},
       1,
       {0xAA, 0xBB},
       152},
      {"fewer bytes than announced",
       152,
       {0x53, 0x23, 0x40, 0x03, 0x00, 0xAA, 0xBB},
       -9991,
       {},
       152},
      {"length zero, nothing after", 152, {0x53, 0x23, 0x40, 0x00, 0x00}, -9991, {}, 152},
      {"length field cut", 152, {0x53, 0x23, 0x40, 0x02}, -9991, {}, 152},
      {"status byte missing", 152, {0x53, 0x23, 0x40}, -9991, {}, 152},
      {"status byte wrong", 149, {0x53, 0x24, 0x30, 0x01, 0x00, 0x7B}, -9991, {}, 149},
      {"identifier of the other code", 152, {0x53, 0x24, 0x40, 0x01, 0x00, 0xAA}, -9991, {}, 152},
      {"identifier of the other code", 149, {0x53, 0x23, 0x40, 0x01, 0x00, 0xAA}, -9991, {}, 149},
      {"empty reply keeps 152", 152, {}, -6000, {}, 152},
  };
  // The code stays at 152 or 149 whenever the reply begins with 0x53, even if it is then refused,
  // and also when the reply is empty.
  ExpectParses<CDeviceInfoParser>(cases);
}

TEST(DeviceInfoParserTest, FallsBackToThePlainFormAndKeepsTheLoweredCode) {
  // A first byte other than 0x53 lowers the code by 100, 152 to 52 and 149 to 49, and the plain
  // rules of the new code then decide. A reply 3F 70 40 34 31 00 for 152 is thus read as code 52
  // and gives 34 31. The change goes one way: code 52 does not take up the 0x53 form.
  const ParseCase cases[] = {
      {"hex block for a raw request",
       152,
       {0x3F, 0x70, 0x40, 0x34, 0x31, 0x00},
       1,
       {0x34, 0x31},
       52},
      {"plain device information", 149, {0x37, 0x7E, 0x40, 0x7B, 0x00}, 1, {0x7B}, 49},
      {"plain, more blocks", 149, {0x37, 0x7E, 0x41, 0x7B, 0x00}, 2, {0x7B}, 49},
      // The first-byte test lowers the code before it fails.
      {"neither form", 149, {0x3F, 0x20, 0x30, 0x00}, -9991, {}, 49},
      {"neither form", 152, {0x37, 0x7E, 0x40, 0x00}, -9991, {}, 52},
      {"plain first byte, wrong identifier", 152, {0x3F, 0x20, 0x30, 0x00}, -9991, {}, 52},
      {"no fall-back for other codes", 52, {0x53, 0x23, 0x40, 0x01, 0x00, 0xAA}, -9991, {}, 52},
  };
  ExpectParses<CDeviceInfoParser>(cases);
}

// The high byte of the length counts 256: a swapped or dropped byte would pass short tests.
TEST(DeviceInfoParserTest, LengthIsLittleEndianOverTwoBytes) {
  const ByteBuffer header = {0x53, 0x23, 0x40, 0x02, 0x01};  // 0x0102 = 258 bytes
  const ByteBuffer full = Join(header, Counting(258));
  CDeviceInfoParser parser;
  parser.SetFunction(152);
  // This cut leaves 257 data bytes. A parser using only the low byte of the length would want 2
  // and accept it; one with the bytes swapped would want 0x0201 = 513 and refuse the full answer
  // below.
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, parser.Parse(Prefix(full, full.Size() - 1)));
  ASSERT_RESULT(PALVEX_SUCCESS, parser.Parse(full));
  ByteBuffer out;
  ASSERT_RESULT(PALVEX_SUCCESS, parser.GetData(&out));
  // The refused cut added nothing; otherwise its 257 bytes would stand before these.
  EXPECT_EQ(Counting(258), out);
}

// The link offers the growing buffer after every piece: a cut answer never counts, never
// adds data, never reads past its end, and the full answer then adds its data once.
TEST(DeviceInfoParserTest, EveryCutOfAnAnswerIsIncomplete) {
  struct Case {
    const char* name;
    uint8_t function;
    ByteBuffer answer;
    int32_t result;
    ByteBuffer data;
  } cases[] = {
      {"plain", 49, {0x37, 0x7E, 0x40, 0x7B, 0x7D, 0x00}, 1, {0x7B, 0x7D}},
      {"no status byte", 50, {0x3F, 0x20, 0x30, 0x00}, 1, {0x30}},
      {"length-prefixed", 152, {0x53, 0x23, 0x41, 0x02, 0x00, 0xAA, 0xBB}, 2, {0xAA, 0xBB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One parser takes every cut of a case and then the full answer, so data or a changed code
    // left behind by a cut would show in the final checks.
    CDeviceInfoParser parser;
    parser.SetFunction(c.function);
    // Cuts start at 1 because an empty reply gives -6000 instead of PALVEX_ERROR_MALFORMED.
    for (size_t cut = 1; cut < c.answer.Size(); ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_RESULT(PALVEX_ERROR_MALFORMED, parser.Parse(Prefix(c.answer, cut)));
      ByteBuffer out;
      EXPECT_RESULT(PALVEX_ERROR_NO_DATA, parser.GetData(&out));
    }
    EXPECT_RESULT(c.result, parser.Parse(c.answer));
    ByteBuffer out;
    parser.GetData(&out);
    EXPECT_EQ(c.data, out);
    // For 152 the single byte 0x53 must already hold off the fall-back, or the later cuts would be
    // read as code 52.
    EXPECT_EQ(c.function, parser.GetFunction());
  }
}

// Blocks of one answer, each in a fresh receive buffer, offered to the same parser.
// The data size known ahead is reserved once an answer proves to come in several blocks;
// data beyond it still accumulates, and an answer of one block reserves nothing.
TEST(DeviceInfoParserTest, ExpectedDataIsReservedForAnswersOfSeveralBlocks) {
  CDeviceInfoParser several;
  several.SetFunction(152);
  several.ExpectData(3);
  EXPECT_RESULT(2, several.Parse({0x53, 0x23, 0x41, 0x01, 0x00, 0xAA}));
  // One byte is stored so far, but result 2 has shown that more blocks follow, so room for all 3
  // expected bytes is there.
  EXPECT_EQ(3u, several.Data().Capacity());
  EXPECT_RESULT(2, several.Parse({0x53, 0x23, 0x41, 0x01, 0x00, 0xBB}));
  EXPECT_RESULT(1, several.Parse({0x53, 0x23, 0x40, 0x02, 0x00, 0xCC, 0xDD}));
  // The blocks bring 1 + 1 + 2 = 4 bytes, one more than expected: the expected size is a hint for
  // storage and does not limit the data.
  EXPECT_TRUE(several.Data() == (ByteBuffer{0xAA, 0xBB, 0xCC, 0xDD}));

  CDeviceInfoParser one;
  one.SetFunction(152);
  one.ExpectData(1000);
  EXPECT_RESULT(1, one.Parse({0x53, 0x23, 0x40, 0x01, 0x00, 0xAA}));
  // The first block is also the last, so the capacity is the one byte stored, not the 1000
  // expected.
  EXPECT_EQ(1u, one.Data().Capacity());
}

// Data collects in the parser from one Parse call to the next, with no reset in between, so a
// parser serves a single answer and its blocks must be offered in order. Each step's result
// concerns that block alone: 2 while more follow, 1 for the last.
TEST(DeviceInfoParserTest, MultiBlockAnswersAccumulateInOrder) {
  struct Step {
    ByteBuffer reply;
    int32_t result;
  };
  struct Case {
    const char* name;
    uint8_t function;
    std::vector<Step> steps;
    ByteBuffer data;
    uint8_t functionAfter;
  } cases[] = {
      {"plain",
       49,
       {{{0x37, 0x7E, 0x41, 0x7B, 0x7D, 0x00}, 2}, {{0x37, 0x7E, 0x40, 0x78, 0x00}, 1}},
       {0x7B, 0x7D, 0x78},
       49},
      {"three blocks",
       54,
       {{{0x3F, 0x71, 0x41, 0x31, 0x00}, 2},
        {{0x3F, 0x71, 0x41, 0x32, 0x00}, 2},
        {{0x3F, 0x71, 0x40, 0x33, 0x00}, 1}},
       {0x31, 0x32, 0x33},
       54},
      {"a bad block between keeps what came",
       49,
       {{{0x37, 0x7E, 0x41, 0x7B, 0x00}, 2},
        {{0x37, 0x7E, 0x40}, -9991},
        {{0x21, 0x00}, -9991},
        {{0x37, 0x7E, 0x40, 0x7D, 0x00}, 1}},
       {0x7B, 0x7D},
       49},
      {"length-prefixed",
       152,
       {{{0x53, 0x23, 0x41, 0x01, 0x00, 0xAA}, 2}, {{0x53, 0x23, 0x40, 0x01, 0x00, 0xBB}, 1}},
       {0xAA, 0xBB},
       152},
      {"plain after a fall-back",
       149,
       {{{0x37, 0x7E, 0x41, 0x7B, 0x00}, 2}, {{0x37, 0x7E, 0x40, 0x7D, 0x00}, 1}},
       {0x7B, 0x7D},
       49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDeviceInfoParser parser;
    parser.SetFunction(c.function);
    // A wrong result does not stop the loop, so the remaining blocks are still parsed and the data
    // check shows what was gathered.
    for (const auto& step : c.steps) EXPECT_RESULT(step.result, parser.Parse(step.reply));
    ByteBuffer out;
    ASSERT_RESULT(PALVEX_SUCCESS, parser.GetData(&out));
    EXPECT_EQ(c.data, out);
    EXPECT_EQ(c.functionAfter, parser.GetFunction());
  }
}

}  // namespace
