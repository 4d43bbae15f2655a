// The requests the engine sends, as the commands layer builds them: the bytes and the
// answer its parser is told for each, the one length limit of each frame form, and the
// reading of a returned block in either answer form.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "commands/block_requests.h"
#include "commands/byte_text.h"
#include "commands/device_info_request.h"
#include "commands/function_code.h"
#include "commands/reset_command.h"
#include "commands/setting_mode.h"
#include "palvex/palvex.h"
#include "support/result_assert.h"

namespace {

const uint8_t kA[] = {0x41};
const uint8_t kB[] = {0x42};
const uint8_t kBlock[] = {0xCC};
const uint8_t kText[] = {0x7B, 0x7D};

struct RequestCase {
  const char* name;
  DeviceInfoRequest request;
  ByteBuffer bytes;
  uint8_t answerFunction;
};

TEST(RequestTest, EachRequestBuildsItsBytesAndTellsItsParserTheAnswer) {
  const ByteSpan a = SpanOf(kA, 1);
  const ByteSpan b = SpanOf(kB, 1);
  const ByteSpan block = SpanOf(kBlock, 1);
  const RequestCase cases[] = {
      {"read", ReadDeviceInfoRequest(false), {0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x00}, 49},
      {"read extended",
       ReadDeviceInfoRequest(true),
       {0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0x01},
       149},
      {"write",
       WriteDeviceInfoRequest(SpanOf(kText, 2)),
       {0x1D, 0x38, 0x49, 0x04, 0x00, 0x00, 0x00, 0x32, 0x00, 0x7B, 0x7D},
       50},
      {"set block",
       SetBlockRequest(a, b, block),
       {0x1D, 0x38, 0x49, 0x0C, 0x00, 0x00, 0x00, 0x33, 0x00, 0x00, 0x41, 0x00, 0x42, 0x00, 0x01,
        0x00, 0x00, 0x00, 0xCC},
       51},
      {"get block, hexadecimal",
       GetBlockRequest(a, b, false),
       {0x1D, 0x28, 0x49, 0x08, 0x00, 0x34, 0x00, 0x01, 0x00, 0x41, 0x00, 0x42, 0x00},
       52},
      {"get block, plain",
       GetBlockRequest(a, b, true),
       {0x1D, 0x28, 0x49, 0x08, 0x00, 0x34, 0x00, 0x00, 0x00, 0x41, 0x00, 0x42, 0x00},
       152},
      {"delete block",
       DeleteBlockRequest(a, b),
       {0x1D, 0x28, 0x49, 0x06, 0x00, 0x35, 0x00, 0x41, 0x00, 0x42, 0x00},
       53},
      {"block info", BlockInfoRequest(), {0x1D, 0x28, 0x49, 0x03, 0x00, 0x36, 0x00, 0x00}, 54},
      {"block record",
       BlockRecordRequest(0x05, a, b, block),
       {0x1D, 0x38, 0x49, 0x0A, 0x00, 0x00, 0x00, 0x33, 0x00, 0x05, 0x41, 0x42, 0x01, 0x00, 0x00,
        0x00, 0xCC},
       51},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.request.Fits());
    CDeviceInfoCommand command;
    CDeviceInfoParser parser;
    ASSERT_RESULT(PALVEX_SUCCESS, c.request.Build(command, parser));
    ByteBuffer out;
    ASSERT_RESULT(PALVEX_SUCCESS, command.GetBytes(&out));
    EXPECT_EQ(c.bytes, out);
    EXPECT_EQ(c.answerFunction, parser.GetFunction());
  }
}

TEST(RequestTest, ResetAndSettingModeCommands) {
  EXPECT_EQ((ByteBuffer{0x1B, 0x40}), ResetCommandBytes());
  struct Case {
    SettingMode mode;
    ByteBuffer bytes;
  } cases[] = {
      {SettingMode::kEnter,
       {0x10, 0x14, 0x06, 0x01, 0x03, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08}},
      {SettingMode::kLeave,
       {0x10, 0x14, 0x06, 0x01, 0x01, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08}},
  };
  for (const Case& c : cases) {
    CRealTimeCommand command;
    CRealTimeParser parser;
    BuildSettingModeRequest(c.mode, command, parser);
    ByteBuffer out;
    ASSERT_RESULT(PALVEX_SUCCESS, command.GetBytes(&out));
    EXPECT_EQ(c.bytes, out);
    EXPECT_EQ(kFunctionSettingMode, parser.GetFunction());
  }
}

// A 2-byte length field holds at most 0xFFFF: for a delete, A + B + 4. A request one byte
// longer is refused by Fits and by the build, before anything is built.
TEST(RequestTest, ShortFormStopsWhereItsFieldEnds) {
  const std::vector<uint8_t> names(0xFFFF, 0x41);
  const ByteSpan b = SpanOf(names.data(), 1);
  const DeviceInfoRequest largest = DeleteBlockRequest(SpanOf(names.data(), 0xFFFF - 5), b);
  const DeviceInfoRequest over = DeleteBlockRequest(SpanOf(names.data(), 0xFFFF - 4), b);
  EXPECT_TRUE(largest.Fits());
  EXPECT_FALSE(over.Fits());

  CDeviceInfoCommand command;
  ASSERT_RESULT(PALVEX_SUCCESS, largest.BuildCommand(command));
  ByteBuffer out;
  ASSERT_RESULT(PALVEX_SUCCESS, command.GetBytes(&out));
  EXPECT_EQ(0xFFFFu + 5, out.Size());  // header and field, then the 0xFFFF counted bytes
  EXPECT_EQ(0xFF, out[3]);
  EXPECT_EQ(0xFF, out[4]);

  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, over.BuildCommand(command));
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, command.GetBytes(&out));
}

// The 4-byte field of a block store holds A + B + C + 9. Only sizes are compared, so the
// spans need not hold that many bytes.
TEST(RequestTest, LongFormStopsWhereItsFieldEnds) {
  const ByteSpan a = SpanOf(kA, 1);
  const ByteSpan b = SpanOf(kB, 1);
  EXPECT_TRUE(SetBlockRequest(a, b, SpanOf(kBlock, 0xFFFFFFFFu - 11)).Fits());
  EXPECT_FALSE(SetBlockRequest(a, b, SpanOf(kBlock, 0xFFFFFFFFu - 10)).Fits());
  EXPECT_FALSE(
      SetBlockRequest(SpanOf(kA, 0xFFFFFFFFu), SpanOf(kB, 0xFFFFFFFFu), SpanOf(kBlock, 0xFFFFFFFFu))
          .Fits());
}

// A block read comes back as the length-prefixed plain bytes (the parser kept 152) or as
// hexadecimal text (the parser was told 52, or lowered 152 to 52).
TEST(RequestTest, TakeBlockReadsTheFormThatArrived) {
  struct Case {
    const char* name;
    uint8_t function;
    ByteBuffer reply;
    int32_t result;
    ByteBuffer block;
  } cases[] = {
      {"plain bytes", 152, {0x53, 0x23, 0x40, 0x02, 0x00, 0x30, 0x61}, 1, {0x30, 0x61}},
      {"text for plain", 152, {0x3F, 0x70, 0x40, 0x30, 0x61, 0x46, 0x46, 0x00}, 1, {0x0A, 0xFF}},
      {"text", 52, {0x3F, 0x70, 0x40, 0x30, 0x61, 0x46, 0x46, 0x00}, 1, {0x0A, 0xFF}},
      {"odd text", 52, {0x3F, 0x70, 0x40, 0x30, 0x61, 0x46, 0x00}, PALVEX_ERROR_MALFORMED, {}},
      {"no hex digit", 52, {0x3F, 0x70, 0x40, 0x30, 0x67, 0x00}, PALVEX_ERROR_MALFORMED, {}},
      {"no data", 52, {0x3F, 0x70, 0x40, 0x00}, PALVEX_ERROR_NO_DATA, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDeviceInfoParser parser;
    parser.SetFunction(c.function);
    ASSERT_RESULT(PALVEX_SUCCESS, parser.Parse(c.reply));
    ByteBuffer block = {0xEE};
    EXPECT_RESULT(c.result, TakeBlock(parser, &block));
    EXPECT_EQ(c.block, block);
  }
}

}  // namespace
