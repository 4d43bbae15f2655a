// The answer-completion reader of the stream ports: where each answer form ends, the
// quiet gap for bytes of no form, pieces with long pauses, limits and restarts. Time is
// given as numbers: nothing waits.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/answer_completion.h"
#include "commands/device_info_parser.h"
#include "commands/real_time_parser.h"
#include "common/byte_buffer.h"
#include "palvex/palvex.h"
#include "support/result_assert.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Answer {
  Bytes bytes;
  bool complete;
};

// Hands over what the reader gives at `nowMs` (buffer of `size` bytes).
Answer TakeAt(CAnswerCompletion& reader, uint32_t nowMs, size_t size = 65791) {
  Bytes buffer(size);
  const CAnswerCompletion::Taken taken = reader.Take(buffer.data(), size, nowMs);
  buffer.resize(taken.count);
  return {buffer, taken.complete};
}

void Add(CAnswerCompletion& reader, const Bytes& bytes, uint32_t nowMs) {
  reader.Add(bytes.data(), bytes.size(), nowMs);
}

struct FormCase {
  std::string name;
  Bytes stream;        // everything the printer sent, in one piece
  size_t firstLength;  // where the first answer ends
};

class AnswerFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(AnswerFormTest, FirstAnswerEndsAtItsFrameAndTheRestBeginsTheNext) {
  const FormCase& c = GetParam();
  CAnswerCompletion reader;
  Add(reader, c.stream, 1000);
  ASSERT_TRUE(reader.Ready(1000)) << "a whole frame is complete without any gap";
  const Answer first = TakeAt(reader, 1000);
  EXPECT_TRUE(first.complete);
  EXPECT_EQ(Bytes(c.stream.begin(), c.stream.begin() + c.firstLength), first.bytes);
  EXPECT_EQ(c.stream.size() - c.firstLength, reader.Held());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AnswerFormTest,
    ::testing::Values(
        FormCase{"RealTime", {0x37, 0x5C, 0x30, 0x00, 0x3F, 0x20}, 4},
        FormCase{"LeadingBytesCarried", {0x00, 0x06, 0x37, 0x5C, 0x41, 0x00, 0x37}, 6},
        FormCase{"DeviceInfoBlockOfMany", {0x37, 0x7E, 0x41, 0x7B, 0x7D, 0x00, 0x37}, 6},
        FormCase{"WriteAnswer", {0x3F, 0x20, 0x30, 0x00, 0x3F, 0x20, 0x30, 0x00}, 4},
        FormCase{"PrefixedWithZerosInData",
                 {0x53, 0x23, 0x40, 0x03, 0x00, 0x00, 0x00, 0xAA, 0x37, 0x00},
                 8},
        FormCase{"PrefixedInfo", {0x53, 0x24, 0x40, 0x01, 0x00, 0x7B, 0x53}, 6},
        FormCase{"PrefixedEmpty", {0x53, 0x24, 0x40, 0x00, 0x00, 0x37}, 5},
        FormCase{"SFollowedByOther", {0x53, 0x41, 0x42, 0x00, 0x01}, 4}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

TEST(AnswerCompletionTest, CompletedAnswersAreWhatTheParsersAccept) {
  // The sim's answer to a length-prefixed block read, then a plain one, back to back.
  Bytes raw = {0x53, 0x23, 0x40, 0x04, 0x00, 0x00, 0x37, 0x00, 0xFF};
  const Bytes plain = {0x3F, 0x20, 0x30, 0x00};
  raw.insert(raw.end(), plain.begin(), plain.end());
  CAnswerCompletion reader;
  Add(reader, raw, 5);

  const Answer first = TakeAt(reader, 5);
  CDeviceInfoParser block;
  block.SetFunction(152);
  EXPECT_RESULT(PALVEX_SUCCESS, block.Parse(ByteBuffer(first.bytes.data(), first.bytes.size())));
  ByteBuffer data;
  ASSERT_RESULT(PALVEX_SUCCESS, block.GetData(&data));
  EXPECT_EQ(4u, data.Size());

  const Answer second = TakeAt(reader, 5);
  CDeviceInfoParser write;
  write.SetFunction(50);
  EXPECT_TRUE(second.complete);
  EXPECT_RESULT(PALVEX_SUCCESS, write.Parse(ByteBuffer(second.bytes.data(), second.bytes.size())));
}

TEST(AnswerCompletionTest, PiecesWithLongPausesAreJoinedUntilTheTerminator) {
  const Bytes answer = {0x37, 0x5C, 0x30, 0x00};
  CAnswerCompletion reader(50);
  Bytes joined;
  uint32_t now = 100;
  for (size_t i = 0; i < answer.size(); ++i) {
    Add(reader, {answer[i]}, now);
    now += 1000;  // far longer than the gap
    const bool last = i + 1 == answer.size();
    EXPECT_EQ(last, reader.Ready(now)) << "after byte " << i;
    EXPECT_EQ(std::nullopt, reader.MsUntilQuiet(now)) << "a frame never ends on the gap";
    const Answer piece = TakeAt(reader, now);
    EXPECT_EQ(last, piece.complete);
    joined.insert(joined.end(), piece.bytes.begin(), piece.bytes.end());
  }
  EXPECT_EQ(answer, joined);
}

TEST(AnswerCompletionTest, LengthFieldSplitAcrossPiecesStillCounts) {
  CAnswerCompletion reader;
  Add(reader, {0x53, 0x23, 0x40, 0x02}, 0);
  EXPECT_FALSE(TakeAt(reader, 500).complete);
  Add(reader, {0x00, 0x00}, 900);  // high length byte, then a data byte 0x00
  EXPECT_FALSE(reader.Ready(5000));
  Add(reader, {0x00, 0x3F}, 1900);  // last data byte; 0x3F begins the next answer
  const Answer rest = TakeAt(reader, 1900);
  EXPECT_TRUE(rest.complete);
  EXPECT_EQ((Bytes{0x00, 0x00, 0x00}), rest.bytes);
  EXPECT_EQ(1u, reader.Held());
}

TEST(AnswerCompletionTest, BytesOfNoFormEndAfterTheQuietGap) {
  const uint32_t t0 = 0xFFFFFFE0u;  // the clock wraps during the case
  CAnswerCompletion reader(50);
  Add(reader, {0x0C}, t0);  // a one-byte status answer
  EXPECT_FALSE(reader.Ready(t0 + 9));
  EXPECT_EQ(41u, reader.MsUntilQuiet(t0 + 9));
  Add(reader, {0x1C}, t0 + 10);  // another byte starts the gap again
  EXPECT_FALSE(reader.Ready(t0 + 55));
  const Answer early = TakeAt(reader, t0 + 40);
  EXPECT_FALSE(early.complete);
  EXPECT_EQ((Bytes{0x0C, 0x1C}), early.bytes);
  // Everything is handed over already: the gap still ends the answer, with no more bytes.
  EXPECT_FALSE(reader.Ready(t0 + 59));
  EXPECT_TRUE(reader.Ready(t0 + 60));
  const Answer end = TakeAt(reader, t0 + 60);
  EXPECT_TRUE(end.complete);
  EXPECT_TRUE(end.bytes.empty());
  EXPECT_FALSE(reader.Ready(t0 + 5000)) << "nothing held after the end";
}

TEST(AnswerCompletionTest, NothingReceivedIsNeverReady) {
  CAnswerCompletion reader;
  EXPECT_FALSE(reader.Ready(123456));
  EXPECT_EQ(std::nullopt, reader.MsUntilQuiet(123456));
  const Answer none = TakeAt(reader, 123456);
  EXPECT_FALSE(none.complete);
  EXPECT_TRUE(none.bytes.empty());
}

TEST(AnswerCompletionTest, SmallBufferGetsTheFrameInPartsNeverPastItsEnd) {
  CAnswerCompletion reader;
  Add(reader, {0x3F, 0x71, 0x40, 0x7B, 0x7D, 0x00, 0x37, 0x5C, 0x30, 0x00}, 0);
  const Answer part = TakeAt(reader, 0, 4);
  EXPECT_FALSE(part.complete);
  EXPECT_EQ(4u, part.bytes.size());
  const Answer rest = TakeAt(reader, 0, 4);
  EXPECT_TRUE(rest.complete);
  EXPECT_EQ((Bytes{0x7D, 0x00}), rest.bytes);
  EXPECT_TRUE(TakeAt(reader, 0, 4).complete);
}

TEST(AnswerCompletionTest, RestartForgetsAnUnfinishedAnswerAlreadyHandedOver) {
  CAnswerCompletion reader;
  Add(reader, {0x53, 0x23, 0x40, 0x10, 0x00}, 0);  // announces 16 bytes that never come
  EXPECT_FALSE(TakeAt(reader, 100).complete);
  reader.Restart();  // the engine gave up and sends its next command
  Add(reader, {0x3F, 0x20, 0x30, 0x00}, 200);
  const Answer next = TakeAt(reader, 200);
  EXPECT_TRUE(next.complete) << "the next answer must not count as the old frame's data";
  EXPECT_EQ(4u, next.bytes.size());
}

TEST(AnswerCompletionTest, RestartKeepsBytesHeldAndLooksAtThemAfresh) {
  CAnswerCompletion reader;
  Add(reader, {0x41, 0x42}, 0);  // noise, not handed over
  reader.Restart();
  EXPECT_EQ(2u, reader.Held());
  EXPECT_TRUE(reader.Ready(50));
}

}  // namespace
