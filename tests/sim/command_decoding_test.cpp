// The simulator decodes each command family as a printer would and answers in the form
// its reply parser expects.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim_fixture.h"
#include "support/result_assert.h"
#include "support/row_name.h"

namespace palvex::sim::testing {
namespace {

// Each case sends one command to a fresh simulated printer and compares the recorded kind, the
// recorded bytes and the first answer block. The tests after the table cover what a single
// exchange cannot show: commands split or joined across writes, noise, unfinished frames, the
// setting mode and refused port arguments. They share the fixture's printer, which records every
// command and queues its answers until they are read.
struct DecodeCase {
  const char* name;
  Bytes command;
  CommandKind kind;
  Bytes answer;  // the first answer block; empty: no answer
};
// GoogleTest finds this overload by the argument's type and prints the case's name instead of
// dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// SimTest is already a test fixture, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class Decoding : public SimTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(Decoding, GivesKindAndAnswer) {
  printer.SetDeviceDocument(R"({"A":"1"})");
  const DecodeCase& c = GetParam();
  EXPECT_EQ(c.answer, Exchange(c.command));
  // Must stop the test on failure, since the next lines index the first command.
  ASSERT_EQ(1u, printer.Commands().size());
  EXPECT_EQ(c.kind, printer.Commands()[0].kind);
  EXPECT_EQ(c.command, printer.Commands()[0].bytes);
  // An answer longer than the expected block would leave bytes waiting here.
  EXPECT_EQ(0u, printer.PendingAnswerBytes());
}

// Has to match the document set in the test body, because the expected answers are built from it.
const Bytes kDoc = Text(R"({"A":"1"})");

// A plain answer ends with a zero byte, while the prefixed one carries its length, low byte first,
// and no end mark: the 9-byte document gives 53 24 40 09 00 and then the text. A request without
// its m byte is answered like one with 0x00. Rows with an empty answer prove that the printer
// stays silent, not that the command was lost, since its kind is still recorded.
INSTANTIATE_TEST_SUITE_P(
    Families, Decoding,
    ::testing::Values(
        DecodeCase{"Reset", kReset, CommandKind::Reset, {}},
        DecodeCase{"ModeIn", kModeIn, CommandKind::ModeIn, {0x37, 0x5C, 0x30, 0x00}},
        DecodeCase{"ModeOut", kModeOut, CommandKind::ModeOut, {0x37, 0x5C, 0x30, 0x00}},
        DecodeCase{"ModeOtherData",
                   {0x10, 0x14, 0x06, 0x01, 0x07, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08},
                   CommandKind::RealTimeOther,
                   {0x37, 0x5C, 0x31, 0x00}},
        DecodeCase{"RealTime8",
                   {0x10, 0x14, 0x08, 0x01, 0x03, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08},
                   CommandKind::RealTimeOther,
                   {0x37, 0x25, 0x30, 0x00}},
        DecodeCase{"RealTimeOtherFunction", {0x10, 0x14, 0x66}, CommandKind::RealTimeOther, {}},
        DecodeCase{"StatusByte", {0x1D, 0x72, 0x01}, CommandKind::TransmitStatus, {0x00}},
        DecodeCase{"StatusText",
                   {0x1D, 0x72, 0x51},
                   CommandKind::TransmitStatus,
                   {0x37, 0x42, 0x30, 0x00}},
        DecodeCase{"StatusOther", {0x1D, 0x72, 0x02}, CommandKind::TransmitStatus, {}},
        DecodeCase{"InfoPlain", Frame(49, {0x00}), CommandKind::DeviceInfoRequest,
                   Cat(Cat({0x37, 0x7E, 0x40}, kDoc), {0x00})},
        DecodeCase{"InfoWithoutM", Frame(49, {}), CommandKind::DeviceInfoRequest,
                   Cat(Cat({0x37, 0x7E, 0x40}, kDoc), {0x00})},
        DecodeCase{"InfoPrefixed", Frame(49, {0x01}), CommandKind::DeviceInfoRequest,
                   Cat({0x53, 0x24, 0x40, static_cast<uint8_t>(kDoc.size()), 0x00}, kDoc)},
        DecodeCase{"InfoWrite",
                   Frame(50, Cat({0x00}, Text(R"({"B":"2"})")), true),
                   CommandKind::DeviceInfoWrite,
                   {0x3F, 0x20, 0x30, 0x00}},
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
    // The second pass compares whole lists, so commands and bytes of the first must be gone.
    printer.ClearRecord();
    if (byteWise) {
      for (uint8_t byte : stream) Send({byte});
    } else {
      Send(stream);
    }
    std::vector<CommandKind> seen;
    for (const ReceivedCommand& command : printer.Commands()) seen.push_back(command.kind);
    EXPECT_EQ(kinds, seen);
    EXPECT_EQ(stream, printer.Received());
    // Three answers, each its own block, in order.
    EXPECT_EQ((Bytes{0x37, 0x5C, 0x30, 0x00}), ReadBlock());
    // Only the second byte is compared, enough to tell the information answer from the mode
    // answers around it.
    EXPECT_EQ(0x7E, ReadBlock()[1]);
    EXPECT_EQ((Bytes{0x37, 0x5C, 0x30, 0x00}), ReadBlock());
    EXPECT_TRUE(ReadBlock().empty());
  }
}

TEST_F(SimTest, NoiseDoesNotSwallowTheNextCommand) {
  // A stray GS 8 I header announcing far more than a frame may hold is noise, not the
  // start of a frame that would eat every later byte.
  const Bytes stray{0x1D, 0x38, 0x49, 0xFF, 0xFF, 0xFF, 0xFF, 0x32};
  Send(Cat(Cat({0x00, 0x7F}, stray), kModeIn));
  ASSERT_EQ(2u, printer.Commands().size());
  EXPECT_EQ(CommandKind::Unknown, printer.Commands()[0].kind);
  // The two loose bytes and the whole stray header are gathered into one Unknown command of 10
  // bytes, ending just where the valid command begins.
  EXPECT_EQ(Cat({0x00, 0x7F}, stray), printer.Commands()[0].bytes);
  EXPECT_EQ(CommandKind::ModeIn, printer.Commands()[1].kind);
  EXPECT_EQ((Bytes{0x37, 0x5C, 0x30, 0x00}), ReadBlock());
}

TEST_F(SimTest, UnfinishedFrameWaitsForTheRest) {
  const Bytes frame = Frame(50, Cat({0x00}, Text(R"({"B":"2"})")), true);
  Send(Bytes(frame.begin(), frame.begin() + 6));
  EXPECT_TRUE(printer.Commands().empty());
  // Half a frame must give a timeout, not an early refusal.
  EXPECT_PORT_STATUS(PALVEX_PORT_TIMEOUT, ReadOnce().status);
  Send(Bytes(frame.begin() + 6, frame.end()));
  ASSERT_EQ(1u, printer.Commands().size());
  // The record holds the frame joined again, not the two pieces.
  EXPECT_EQ(frame, printer.Commands()[0].bytes);
  EXPECT_EQ((Bytes{0x3F, 0x20, 0x30, 0x00}), ReadBlock());
}

TEST_F(SimTest, SettingModeFollowsEntryExitAndReset) {
  EXPECT_FALSE(printer.InSettingMode());
  Exchange(kModeIn);
  EXPECT_TRUE(printer.InSettingMode());
  Exchange(kModeOut);
  EXPECT_FALSE(printer.InSettingMode());
  // Enters the mode again, so that the reset has something to leave.
  Exchange(kModeIn);
  // Send is enough here because a reset has no answer to read.
  Send(kReset);
  EXPECT_FALSE(printer.InSettingMode());
}

TEST_F(SimTest, TransmitStatusIsConfigurable) {
  // The byte answers request 0x01 as it is; the text answers 0x51 between 37 42 and a zero byte.
  printer.SetTransmitStatus(0x0C, "OK");
  EXPECT_EQ((Bytes{0x0C}), Exchange({0x1D, 0x72, 0x01}));
  EXPECT_EQ((Bytes{0x37, 0x42, 'O', 'K', 0x00}), Exchange({0x1D, 0x72, 0x51}));
}

TEST_F(SimTest, PortArgumentsAreChecked) {
  uint32_t count = 0;
  uint8_t byte = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_INVALID_ARGUMENT, printer.Read(nullptr, 4, &count, 100));
  EXPECT_PORT_STATUS(PALVEX_PORT_INVALID_ARGUMENT, printer.Read(&byte, 1, nullptr, 100));
  EXPECT_PORT_STATUS(PALVEX_PORT_INVALID_ARGUMENT, printer.Write(nullptr, 4, &count, 100));
  EXPECT_PORT_STATUS(PALVEX_PORT_INVALID_ARGUMENT, printer.Write(&byte, 1, nullptr, 100));
  // The printer is used again on the next line, so this call must return null and leave the object
  // alive.
  EXPECT_EQ(nullptr, printer.DeletingDestructor(1));
  // The refused writes must not have reached the decoder.
  EXPECT_TRUE(printer.Commands().empty());
}

}  // namespace
}  // namespace palvex::sim::testing
