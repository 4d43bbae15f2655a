// The simulator decodes each command family as a printer would and answers in the form
// its reply parser expects.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim_fixture.h"
#include "support/row_name.h"

namespace palvex::sim::testing {
namespace {

struct DecodeCase {
  const char* name;
  Bytes command;
  CommandKind kind;
  Bytes answer;  // the first answer block; empty: no answer
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decoding : public SimTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(Decoding, GivesKindAndAnswer) {
  printer.SetDeviceDocument(R"({"A":"1"})");
  const DecodeCase& c = GetParam();
  EXPECT_EQ(Exchange(c.command), c.answer);
  ASSERT_EQ(printer.Commands().size(), 1u);
  EXPECT_EQ(printer.Commands()[0].kind, c.kind);
  EXPECT_EQ(printer.Commands()[0].bytes, c.command);
  EXPECT_EQ(printer.PendingAnswerBytes(), 0u);
}

const Bytes kDoc = Text(R"({"A":"1"})");

INSTANTIATE_TEST_SUITE_P(
    Families, Decoding,
    ::testing::Values(
        DecodeCase{"Reset", kReset, CommandKind::Reset, {}},
        DecodeCase{"ModeIn", kModeIn, CommandKind::ModeIn, {0x37, 0x5C, 0x30, 0x00}},
        DecodeCase{"ModeOut", kModeOut, CommandKind::ModeOut, {0x37, 0x5C, 0x30, 0x00}},
        DecodeCase{"ModeOtherData",
                   {0x10, 0x14, 0x06, 0x01, 0x07, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08},
                   CommandKind::RealTimeOther, {0x37, 0x5C, 0x31, 0x00}},
        DecodeCase{"RealTime8",
                   {0x10, 0x14, 0x08, 0x01, 0x03, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08},
                   CommandKind::RealTimeOther, {0x37, 0x25, 0x30, 0x00}},
        DecodeCase{"RealTimeOtherFunction", {0x10, 0x14, 0x66}, CommandKind::RealTimeOther, {}},
        DecodeCase{"StatusByte", {0x1D, 0x72, 0x01}, CommandKind::TransmitStatus, {0x00}},
        DecodeCase{"StatusText", {0x1D, 0x72, 0x51}, CommandKind::TransmitStatus,
                   {0x37, 0x42, 0x30, 0x00}},
        DecodeCase{"StatusOther", {0x1D, 0x72, 0x02}, CommandKind::TransmitStatus, {}},
        DecodeCase{"InfoPlain", Frame(49, {0x00}), CommandKind::DeviceInfoRequest,
                   Cat(Cat({0x37, 0x7E, 0x40}, kDoc), {0x00})},
        DecodeCase{"InfoWithoutM", Frame(49, {}), CommandKind::DeviceInfoRequest,
                   Cat(Cat({0x37, 0x7E, 0x40}, kDoc), {0x00})},
        DecodeCase{"InfoPrefixed", Frame(49, {0x01}), CommandKind::DeviceInfoRequest,
                   Cat({0x53, 0x24, 0x40, static_cast<uint8_t>(kDoc.size()), 0x00}, kDoc)},
        DecodeCase{"InfoWrite", Frame(50, Cat({0x00}, Text(R"({"B":"2"})")), true),
                   CommandKind::DeviceInfoWrite, {0x3F, 0x20, 0x30, 0x00}},
        DecodeCase{"BlockList", Frame(54, {0x00, 0x00}), CommandKind::BlockInfo,
                   Cat(Cat({0x3F, 0x71, 0x40}, Text(R"({"Blocks":[]})")), {0x00})},
        DecodeCase{"OtherFunction", Frame(55, {0x00}), CommandKind::DeviceInfoOther, {}},
        DecodeCase{"Noise", {0x55, 0x1D, 0x29, 0xAA}, CommandKind::Unknown, {}}),
    RowName());

TEST_F(SimTest, DecodesCommandsSplitOverWritesAndJoinedInOne) {
  // Reset, entry, request and exit in one Write, then the same one byte per Write.
  const Bytes stream = Cat(Cat(Cat(kReset, kModeIn), Frame(49, {0x00})), kModeOut);
  const std::vector<CommandKind> kinds{CommandKind::Reset, CommandKind::ModeIn,
                                       CommandKind::DeviceInfoRequest, CommandKind::ModeOut};
  for (bool byteWise : {false, true}) {
    SCOPED_TRACE(byteWise ? "byte per write" : "one write");
    printer.ClearRecord();
    if (byteWise) {
      for (uint8_t byte : stream) Send({byte});
    } else {
      Send(stream);
    }
    std::vector<CommandKind> seen;
    for (const ReceivedCommand& command : printer.Commands()) seen.push_back(command.kind);
    EXPECT_EQ(seen, kinds);
    EXPECT_EQ(printer.Received(), stream);
    // Three answers, each its own block, in order.
    EXPECT_EQ(ReadBlock(), (Bytes{0x37, 0x5C, 0x30, 0x00}));
    EXPECT_EQ(ReadBlock()[1], 0x7E);
    EXPECT_EQ(ReadBlock(), (Bytes{0x37, 0x5C, 0x30, 0x00}));
    EXPECT_TRUE(ReadBlock().empty());
  }
}

TEST_F(SimTest, NoiseDoesNotSwallowTheNextCommand) {
  // A stray GS 8 I header announcing far more than a frame may hold is noise, not the
  // start of a frame that would eat every later byte.
  const Bytes stray{0x1D, 0x38, 0x49, 0xFF, 0xFF, 0xFF, 0xFF, 0x32};
  Send(Cat(Cat({0x00, 0x7F}, stray), kModeIn));
  ASSERT_EQ(printer.Commands().size(), 2u);
  EXPECT_EQ(printer.Commands()[0].kind, CommandKind::Unknown);
  EXPECT_EQ(printer.Commands()[0].bytes, Cat({0x00, 0x7F}, stray));
  EXPECT_EQ(printer.Commands()[1].kind, CommandKind::ModeIn);
  EXPECT_EQ(ReadBlock(), (Bytes{0x37, 0x5C, 0x30, 0x00}));
}

TEST_F(SimTest, UnfinishedFrameWaitsForTheRest) {
  const Bytes frame = Frame(50, Cat({0x00}, Text(R"({"B":"2"})")), true);
  Send(Bytes(frame.begin(), frame.begin() + 6));
  EXPECT_TRUE(printer.Commands().empty());
  EXPECT_EQ(ReadOnce().status, PALVEX_PORT_TIMEOUT);
  Send(Bytes(frame.begin() + 6, frame.end()));
  ASSERT_EQ(printer.Commands().size(), 1u);
  EXPECT_EQ(printer.Commands()[0].bytes, frame);
  EXPECT_EQ(ReadBlock(), (Bytes{0x3F, 0x20, 0x30, 0x00}));
}

TEST_F(SimTest, SettingModeFollowsEntryExitAndReset) {
  EXPECT_FALSE(printer.InSettingMode());
  Exchange(kModeIn);
  EXPECT_TRUE(printer.InSettingMode());
  Exchange(kModeOut);
  EXPECT_FALSE(printer.InSettingMode());
  Exchange(kModeIn);
  Send(kReset);
  EXPECT_FALSE(printer.InSettingMode());
}

TEST_F(SimTest, TransmitStatusIsConfigurable) {
  printer.SetTransmitStatus(0x0C, "OK");
  EXPECT_EQ(Exchange({0x1D, 0x72, 0x01}), (Bytes{0x0C}));
  EXPECT_EQ(Exchange({0x1D, 0x72, 0x51}), (Bytes{0x37, 0x42, 'O', 'K', 0x00}));
}

TEST_F(SimTest, PortArgumentsAreChecked) {
  uint32_t count = 0;
  uint8_t byte = 0;
  EXPECT_EQ(printer.Read(nullptr, 4, &count, 100), PALVEX_PORT_INVALID_ARGUMENT);
  EXPECT_EQ(printer.Read(&byte, 1, nullptr, 100), PALVEX_PORT_INVALID_ARGUMENT);
  EXPECT_EQ(printer.Write(nullptr, 4, &count, 100), PALVEX_PORT_INVALID_ARGUMENT);
  EXPECT_EQ(printer.Write(&byte, 1, nullptr, 100), PALVEX_PORT_INVALID_ARGUMENT);
  EXPECT_EQ(printer.DeletingDestructor(1), nullptr);
  EXPECT_TRUE(printer.Commands().empty());
}

}  // namespace
}  // namespace palvex::sim::testing
