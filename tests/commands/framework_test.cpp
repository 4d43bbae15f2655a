// The command and parser bases: the base forms of Build and Parse, GetBytes and GetData,
// the length-framed command layout of AppendFrame and the terminator cut of TakeToTerminator.
#include <gtest/gtest.h>

#include "commands/base_command.h"
#include "commands/base_parser.h"
#include "commands/device_info_command.h"
#include "commands/device_info_parser.h"
#include "commands/byte_text.h"
#include "palvex/palvex.h"
#include "support/result_assert.h"

namespace {

// Exercises the command and parser bases directly, and through the device-information classes
// where a derived Build or Parse matters. On the command side Build or AppendFrame fills the
// stored bytes, which GetBytes copies out and BuiltBytes shows in place. On the parser side
// TakeToTerminator appends reply data to a store that GetData reads, and the function code set
// beforehand steers a derived Parse. Both getters empty the caller's buffer when there is nothing
// to give, so several tests fill it first to make that visible.
const ByteBuffer kShortHeader = {0x1D, 0x28, 0x49};
const ByteBuffer kLongHeader = {0x1D, 0x38, 0x49};

TEST(BaseCommandTest, BaseBuildEmptiesAnEarlierCommandAndAnswersUnsupported) {
  CDeviceInfoCommand command;
  ASSERT_RESULT(PALVEX_SUCCESS, command.Build(49, 0x00, nullptr));
  // The base form, reached past the override, must not leave the old bytes behind.
  EXPECT_RESULT(PALVEX_ERROR_UNSUPPORTED, command.CBaseCommand::Build(49, 0x00, nullptr));
  // The byte put in here must be gone after the failed read, so a caller who ignores the result
  // does not send stale bytes.
  ByteBuffer out = {0xAA};
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, command.GetBytes(&out));
  EXPECT_TRUE(out.Empty());
}

TEST(BaseCommandTest, GetBytesEmptiesOutAndCopiesOnlyWhatWasBuilt) {
  CBaseCommand fresh;
  ByteBuffer out = {0x01, 0x02};
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, fresh.GetBytes(&out));
  EXPECT_TRUE(out.Empty());
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, fresh.GetBytes(nullptr));

  CBaseCommand framed;
  // The count of 2 covers the function code 0x31 and the one payload byte, not the header or the
  // count itself.
  ASSERT_RESULT(PALVEX_SUCCESS, framed.AppendFrame(kShortHeader, 0x31, ByteBuffer{0x00}, 2));
  out = {0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09};  // longer than the command
  ASSERT_RESULT(PALVEX_SUCCESS, framed.GetBytes(&out));
  EXPECT_EQ((ByteBuffer{0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x00}), out);
  // Reading does not consume: a second read gives the same command.
  ByteBuffer again;
  ASSERT_RESULT(PALVEX_SUCCESS, framed.GetBytes(&again));
  EXPECT_EQ(out, again);
}

// The link sends a command's bytes from where the command keeps them: no copy, the
// caller's scratch buffer left alone, and nothing handed out before a build.
TEST(BaseCommandTest, BuiltBytesAreTheCommandsOwnWithoutACopy) {
  CBaseCommand command;
  ByteBuffer scratch = {0x55};
  EXPECT_EQ(nullptr, command.BuiltBytes(&scratch));

  ASSERT_RESULT(PALVEX_SUCCESS, command.AppendFrame(kShortHeader, 0x31, ByteBuffer{0x00}, 2));
  // The pointer must be neither null nor the scratch buffer, and the second call below must return
  // the same one, which rules out a new buffer for each call.
  const ByteBuffer* first = command.BuiltBytes(&scratch);
  ASSERT_NE(nullptr, first);
  EXPECT_NE(&scratch, first);
  EXPECT_EQ((ByteBuffer{0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x00}), *first);
  EXPECT_EQ(first, command.BuiltBytes(&scratch));  // the same bytes each time
  EXPECT_EQ((ByteBuffer{0x55}), scratch);
}

// The count is one for the function code plus the payload size: an empty payload gives 1, two
// bytes give 3. The header's length does not enter into it, as the one-byte header shows.
TEST(BaseCommandTest, AppendFrameWritesTheCountOfEveryByteAfterTheField) {
  struct Case {
    const char* name;
    ByteBuffer header;
    uint8_t function;
    ByteBuffer payload;
    int width;
    ByteBuffer expected;
  } cases[] = {
      {"short form", kShortHeader, 0x31, {0x00}, 2, {0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x00}},
      {"long form, empty payload",
       kLongHeader,
       0x32,
       {},
       4,
       {0x1D, 0x38, 0x49, 0x01, 0x00, 0x00, 0x00, 0x32}},
      {"any width but 4 is 2",
       kShortHeader,
       0x35,
       {0x07},
       3,
       {0x1D, 0x28, 0x49, 0x02, 0x00, 0x35, 0x07}},
      {"one-byte header", {0x1B}, 0x40, {0x01, 0x02}, 2, {0x1B, 0x03, 0x00, 0x40, 0x01, 0x02}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBaseCommand command;
    ASSERT_RESULT(PALVEX_SUCCESS, command.AppendFrame(c.header, c.function, c.payload, c.width));
    ByteBuffer out;
    ASSERT_RESULT(PALVEX_SUCCESS, command.GetBytes(&out));
    EXPECT_EQ(c.expected, out);
  }
}

TEST(BaseCommandTest, AppendFrameLengthFieldIsLittleEndianAcrossByteBoundaries) {
  // Each field is payloadSize + 1, low byte first: 0x12F gives 0x130, written 30 01. AppendFrame
  // does not refuse a count too large for two bytes; the device-information Build does that with
  // -5000.
  struct Case {
    size_t payloadSize;
    int width;
    ByteBuffer field;
  } cases[] = {
      {0x12F, 2, {0x30, 0x01}},
      {0xFFFE, 2, {0xFF, 0xFF}},
      {0xFFFF, 2, {0x00, 0x00}},  // only the low 16 bits of 0x10000 fit the short field
      {0x12F, 4, {0x30, 0x01, 0x00, 0x00}},
      {0x10001, 4, {0x02, 0x00, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payloadSize);
    CBaseCommand command;
    const ByteBuffer payload = Counting(c.payloadSize, 0x10);
    ASSERT_RESULT(PALVEX_SUCCESS, command.AppendFrame(kShortHeader, 0x34, payload, c.width));
    ByteBuffer out;
    ASSERT_RESULT(PALVEX_SUCCESS, command.GetBytes(&out));
    // The width comes from the expected field, so a field of the wrong size already fails the
    // total length check and the offsets below are not used.
    const size_t width = c.field.Size();
    ASSERT_EQ(kShortHeader.Size() + width + 1 + c.payloadSize, out.Size());
    // Offset 3 is the size of kShortHeader; the function code follows the field at 3 + width and
    // the payload one byte later.
    EXPECT_EQ(c.field, ByteBuffer(out.Data() + 3, width));
    EXPECT_EQ(0x34, out[3 + width]);
    EXPECT_EQ(payload, ByteBuffer(out.Data() + 4 + width, c.payloadSize));
  }
}

TEST(BaseCommandTest, AppendFrameRefusesAnEmptyHeaderAndLeavesTheCommandAsItWas) {
  CBaseCommand command;
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                command.AppendFrame(ByteBuffer{}, 0x31, ByteBuffer{0x00}, 2));
  // Nothing had been built before the refusal, so the unchanged command still has no bytes to
  // give.
  ByteBuffer out;
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, command.GetBytes(&out));
}

TEST(BaseParserTest, NewParserHasFunctionZeroAndNoData) {
  CBaseParser parser;
  EXPECT_EQ(0, parser.GetFunction());
  ByteBuffer out = {0x55};
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, parser.GetData(&out));
  EXPECT_TRUE(out.Empty());
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, parser.GetData(nullptr));
  // The base Parse knows no answer form: it returns PALVEX_ERROR_UNSUPPORTED even for a terminated
  // reply and stores nothing, as the read after it confirms.
  EXPECT_RESULT(PALVEX_ERROR_UNSUPPORTED, parser.Parse(ByteBuffer{0x37, 0x5C, 0x30, 0x00}));
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, parser.GetData(&out));
}

TEST(BaseParserTest, SetFunctionIsSeenByParse) {
  // The device-information parser chooses its answer form by the stored code.
  CDeviceInfoParser parser;
  parser.SetFunction(50);
  EXPECT_EQ(50, parser.GetFunction());
  EXPECT_RESULT(kParseComplete, parser.Parse(ByteBuffer{0x3F, 0x20, 0x30, 0x00}));
  // Parse looks at the code on each call. The same reply now fails because code 49 wants 0x37
  // first, where code 50 accepted 0x3F.
  parser.SetFunction(49);
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, parser.Parse(ByteBuffer{0x3F, 0x20, 0x30, 0x00}));
}

TEST(BaseParserTest, TakeToTerminatorKeepsAllButTheLastByteOnceAZeroHasArrived) {
  // The search for a zero begins at `start`, but the cut is made at the end of the reply, not at
  // the zero found: 41 00 42 43 from 0 gives 41 00 42 and drops 43. Without a zero from `start`
  // on, or with `start` at or past the end, nothing is taken.
  struct Case {
    const char* name;
    ByteBuffer reply;
    size_t start;
    int32_t result;
    ByteBuffer data;
  } cases[] = {
      {"plain answer", {0x37, 0x5C, 0x30, 0x00}, 2, 1, {0x30}},
      {"zero right at start", {0x37, 0x5C, 0x00}, 2, 1, {}},
      {"bytes after the first zero are kept", {0x41, 0x00, 0x42, 0x43}, 0, 1, {0x41, 0x00, 0x42}},
      {"a zero before start does not count", {0x00, 0x41, 0x42}, 1, -9991, {}},
      {"no zero yet", {0x41, 0x42}, 0, -9991, {}},
      {"start at the end", {0x41, 0x00}, 2, -9991, {}},
      {"start beyond the end", {0x41, 0x00}, 7, -9991, {}},
      {"empty reply", {}, 0, -9991, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBaseParser parser;
    EXPECT_RESULT(c.result, parser.TakeToTerminator(Prefix(c.reply, c.reply.Size()), c.start));
    ByteBuffer out;
    // The result is left unchecked because success does not imply data: a zero right at `start`
    // parses with result 1 and leaves nothing to read.
    parser.GetData(&out);
    EXPECT_EQ(c.data, out);
  }
}

TEST(BaseParserTest, TakeToTerminatorAppendsToEarlierDataAndKeepsItOnFailure) {
  CBaseParser parser;
  ASSERT_RESULT(PALVEX_SUCCESS, parser.TakeToTerminator(ByteBuffer{0x41, 0x00}, 0));
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, parser.TakeToTerminator(ByteBuffer{0x42}, 0));
  // Starting at 1 skips 0x09 and adds only 0x43. The failed call before it stored no 0x42 and did
  // not clear 0x41, which gives 41 43.
  ASSERT_RESULT(PALVEX_SUCCESS, parser.TakeToTerminator(ByteBuffer{0x09, 0x43, 0x00}, 1));
  ByteBuffer out;
  ASSERT_RESULT(PALVEX_SUCCESS, parser.GetData(&out));
  EXPECT_EQ((ByteBuffer{0x41, 0x43}), out);
}

}  // namespace
