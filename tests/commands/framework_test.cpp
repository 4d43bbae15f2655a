// The command and parser bases: the base forms of Build and Parse, GetBytes and GetData,
// the length-framed command layout of AppendFrame and the terminator cut of TakeToTerminator.
#include <gtest/gtest.h>

#include "commands/base_command.h"
#include "commands/base_parser.h"
#include "commands/device_info_command.h"
#include "commands/device_info_parser.h"
#include "commands/byte_text.h"
#include "palvex/palvex.h"

namespace {

const ByteBuffer kShortHeader = {0x1D, 0x28, 0x49};
const ByteBuffer kLongHeader = {0x1D, 0x38, 0x49};

TEST(BaseCommandTest, BaseBuildEmptiesAnEarlierCommandAndAnswersUnsupported) {
  CDeviceInfoCommand command;
  ASSERT_EQ(command.Build(49, 0x00, nullptr), PALVEX_SUCCESS);
  // The base form, reached past the override, must not leave the old bytes behind.
  EXPECT_EQ(command.CBaseCommand::Build(49, 0x00, nullptr), PALVEX_ERROR_UNSUPPORTED);
  ByteBuffer out = {0xAA};
  EXPECT_EQ(command.GetBytes(&out), PALVEX_ERROR_NO_DATA);
  EXPECT_TRUE(out.Empty());
}

TEST(BaseCommandTest, GetBytesEmptiesOutAndCopiesOnlyWhatWasBuilt) {
  CBaseCommand fresh;
  ByteBuffer out = {0x01, 0x02};
  EXPECT_EQ(fresh.GetBytes(&out), PALVEX_ERROR_NO_DATA);
  EXPECT_TRUE(out.Empty());
  EXPECT_EQ(fresh.GetBytes(nullptr), PALVEX_ERROR_INVALID_ARGUMENT);

  CBaseCommand framed;
  ASSERT_EQ(framed.AppendFrame(kShortHeader, 0x31, ByteBuffer{0x00}, 2), PALVEX_SUCCESS);
  out = {0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09};  // longer than the command
  ASSERT_EQ(framed.GetBytes(&out), PALVEX_SUCCESS);
  EXPECT_EQ(out, (ByteBuffer{0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x00}));
  // Reading does not consume: a second read gives the same command.
  ByteBuffer again;
  ASSERT_EQ(framed.GetBytes(&again), PALVEX_SUCCESS);
  EXPECT_EQ(again, out);
}

// The link sends a command's bytes from where the command keeps them: no copy, the
// caller's scratch buffer left alone, and nothing handed out before a build.
TEST(BaseCommandTest, BuiltBytesAreTheCommandsOwnWithoutACopy) {
  CBaseCommand command;
  ByteBuffer scratch = {0x55};
  EXPECT_EQ(command.BuiltBytes(&scratch), nullptr);

  ASSERT_EQ(command.AppendFrame(kShortHeader, 0x31, ByteBuffer{0x00}, 2), PALVEX_SUCCESS);
  const ByteBuffer* first = command.BuiltBytes(&scratch);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, &scratch);
  EXPECT_EQ(*first, (ByteBuffer{0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x00}));
  EXPECT_EQ(command.BuiltBytes(&scratch), first);  // the same bytes each time
  EXPECT_EQ(scratch, (ByteBuffer{0x55}));
}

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
      {"long form, empty payload", kLongHeader, 0x32, {}, 4,
       {0x1D, 0x38, 0x49, 0x01, 0x00, 0x00, 0x00, 0x32}},
      {"any width but 4 is 2", kShortHeader, 0x35, {0x07}, 3,
       {0x1D, 0x28, 0x49, 0x02, 0x00, 0x35, 0x07}},
      {"one-byte header", {0x1B}, 0x40, {0x01, 0x02}, 2, {0x1B, 0x03, 0x00, 0x40, 0x01, 0x02}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBaseCommand command;
    ASSERT_EQ(command.AppendFrame(c.header, c.function, c.payload, c.width), PALVEX_SUCCESS);
    ByteBuffer out;
    ASSERT_EQ(command.GetBytes(&out), PALVEX_SUCCESS);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(BaseCommandTest, AppendFrameLengthFieldIsLittleEndianAcrossByteBoundaries) {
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
    ASSERT_EQ(command.AppendFrame(kShortHeader, 0x34, payload, c.width), PALVEX_SUCCESS);
    ByteBuffer out;
    ASSERT_EQ(command.GetBytes(&out), PALVEX_SUCCESS);
    const size_t width = c.field.Size();
    ASSERT_EQ(out.Size(), kShortHeader.Size() + width + 1 + c.payloadSize);
    EXPECT_EQ(ByteBuffer(out.Data() + 3, width), c.field);
    EXPECT_EQ(out[3 + width], 0x34);
    EXPECT_EQ(ByteBuffer(out.Data() + 4 + width, c.payloadSize), payload);
  }
}

TEST(BaseCommandTest, AppendFrameRefusesAnEmptyHeaderAndLeavesTheCommandAsItWas) {
  CBaseCommand command;
  EXPECT_EQ(command.AppendFrame(ByteBuffer{}, 0x31, ByteBuffer{0x00}, 2),
            PALVEX_ERROR_INVALID_ARGUMENT);
  ByteBuffer out;
  EXPECT_EQ(command.GetBytes(&out), PALVEX_ERROR_NO_DATA);
}

TEST(BaseParserTest, NewParserHasFunctionZeroAndNoData) {
  CBaseParser parser;
  EXPECT_EQ(parser.GetFunction(), 0);
  ByteBuffer out = {0x55};
  EXPECT_EQ(parser.GetData(&out), PALVEX_ERROR_NO_DATA);
  EXPECT_TRUE(out.Empty());
  EXPECT_EQ(parser.GetData(nullptr), PALVEX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(parser.Parse(ByteBuffer{0x37, 0x5C, 0x30, 0x00}), PALVEX_ERROR_UNSUPPORTED);
  EXPECT_EQ(parser.GetData(&out), PALVEX_ERROR_NO_DATA);
}

TEST(BaseParserTest, SetFunctionIsSeenByParse) {
  // The device-information parser chooses its answer form by the stored code.
  CDeviceInfoParser parser;
  parser.SetFunction(50);
  EXPECT_EQ(parser.GetFunction(), 50);
  EXPECT_EQ(parser.Parse(ByteBuffer{0x3F, 0x20, 0x30, 0x00}), kParseComplete);
  parser.SetFunction(49);
  EXPECT_EQ(parser.Parse(ByteBuffer{0x3F, 0x20, 0x30, 0x00}), PALVEX_ERROR_MALFORMED);
}

TEST(BaseParserTest, TakeToTerminatorKeepsAllButTheLastByteOnceAZeroHasArrived) {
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
    EXPECT_EQ(parser.TakeToTerminator(Prefix(c.reply, c.reply.Size()), c.start), c.result);
    ByteBuffer out;
    parser.GetData(&out);
    EXPECT_EQ(out, c.data);
  }
}

TEST(BaseParserTest, TakeToTerminatorAppendsToEarlierDataAndKeepsItOnFailure) {
  CBaseParser parser;
  ASSERT_EQ(parser.TakeToTerminator(ByteBuffer{0x41, 0x00}, 0), PALVEX_SUCCESS);
  EXPECT_EQ(parser.TakeToTerminator(ByteBuffer{0x42}, 0), PALVEX_ERROR_MALFORMED);
  ASSERT_EQ(parser.TakeToTerminator(ByteBuffer{0x09, 0x43, 0x00}, 1), PALVEX_SUCCESS);
  ByteBuffer out;
  ASSERT_EQ(parser.GetData(&out), PALVEX_SUCCESS);
  EXPECT_EQ(out, (ByteBuffer{0x41, 0x43}));
}

}  // namespace
