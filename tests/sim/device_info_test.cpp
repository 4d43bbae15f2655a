// Device information: the plain, multi-block and length-prefixed answers, each next block
// only after the ACK, and writes merged into the printer's document.
#include <gtest/gtest.h>

#include <string>

#include "sim_link_fixture.h"
#include "support/result_assert.h"
#include "support/row_name.h"

namespace palvex::sim::testing {
namespace {

// The tests read and change the simulated printer's JSON document and check both the bytes on the
// wire and what the engine's parser makes of them. Raw exchanges show that each further block
// waits for an ACK; link transactions show that every form yields the same text. Writes are merged
// into the document or refused with 0x31, and a refused one leaves it as it was.
const std::string kDoc = R"({"Alpha":"one","Beta":{"Gamma":"two"},"Delta":"three"})";

TEST_F(SimTest, MultiBlockAnswerWaitsForEachAck) {
  ASSERT_TRUE(printer.SetDeviceDocument(kDoc));
  printer.SetBlockSize(20);
  const Bytes doc = Text(kDoc);  // 54 bytes: blocks of 20, 20 and 14
  Send(Frame(49, {0x00}));
  Bytes joined;
  for (size_t at = 0; at < doc.size(); at += 20) {
    // The third header byte is 0x41 while more blocks follow and 0x40 on the last: offsets 0 and
    // 20 give 0x41, and offset 40, with 14 bytes left, gives 0x40.
    const bool last = at + 20 >= doc.size();
    const Bytes chunk(doc.begin() + at, doc.begin() + std::min(at + 20, doc.size()));
    EXPECT_EQ(Cat(Cat({0x37, 0x7E, static_cast<uint8_t>(last ? 0x40 : 0x41)}, chunk), {0x00}),
              ReadBlock());
    // Nothing more comes, however long the engine waits, until it acknowledges.
    clock->Advance(60000);
    EXPECT_EQ(Bytes{}, ReadOnce().bytes);
    // Sent after the last block as well, which is why three ACKs are recorded for three blocks.
    Send(kAckByte);
  }
  EXPECT_EQ(3u, printer.CommandsOf(CommandKind::Ack).size());
  EXPECT_EQ(0u, printer.PendingAnswerBytes());  // the ACK after the last block is ignored
}

TEST_F(SimTest, AnotherCommandAbandonsTheBlocksNotYetSent) {
  printer.SetBlockSize(10);
  Send(Frame(49, {0x00}));
  // 0x41 proves that more blocks were due, without which the test would show nothing.
  EXPECT_EQ(0x41, ReadBlock()[2]);
  EXPECT_EQ((Bytes{0x37, 0x5C, 0x30, 0x00}), Exchange(kModeOut));
  // This ACK comes too late: the mode answer took the place of the remaining blocks, and they must
  // not come back.
  Send(kAckByte);
  EXPECT_EQ(Bytes{}, ReadOnce().bytes);
}

// One way of asking for the document and what it should lead to. The parser starts with
// parserFunction and ends with functionAfter, which differ when the printer answers in another
// form than requested. A blockSize of 0 leaves the answer uncut.
struct FormCase {
  const char* name;
  uint8_t m;
  uint8_t parserFunction;
  size_t blockSize;
  bool plainOnly;
  uint8_t functionAfter;
  size_t acks;
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class AnswerForms : public SimLinkTest, public ::testing::WithParamInterface<FormCase> {};

// Whatever the form and the cut, the parser collects exactly the printer's document.
TEST_P(AnswerForms, ParserCollectsTheDocument) {
  const FormCase& c = GetParam();
  printer.SetDeviceDocument(kDoc);
  printer.SetBlockSize(c.blockSize);
  printer.SetPlainFormOnly(c.plainOnly);
  const Outcome out = Transact(49, c.m, {}, c.parserFunction, 60000);
  EXPECT_RESULT(1, out.result);
  EXPECT_EQ(kDoc, std::string(out.data.begin(), out.data.end()));
  EXPECT_EQ(c.functionAfter, out.function);
  EXPECT_EQ(c.acks, printer.CommandsOf(CommandKind::Ack).size());
}

// The parser sends an ACK between blocks but none after the last. The 54-byte document makes 4
// blocks of 16, hence 3 ACKs, and 54 blocks of one byte, hence 53. In PlainFallback the parser
// begins at 149, meets a plain answer and ends at 49.
INSTANTIATE_TEST_SUITE_P(DeviceInfo, AnswerForms,
                         ::testing::Values(FormCase{"Plain", 0x00, 49, 0, false, 49, 0},
                                           FormCase{"PlainBlocks", 0x00, 49, 16, false, 49, 3},
                                           FormCase{"PlainOneByteBlocks", 0x00, 49, 1, false, 49,
                                                    53},
                                           FormCase{"Prefixed", 0x01, 149, 0, false, 149, 0},
                                           FormCase{"PrefixedBlocks", 0x01, 149, 16, false, 149, 3},
                                           FormCase{"PlainFallback", 0x01, 149, 16, true, 49, 3}),
                         RowName());

TEST_F(SimLinkTest, WritesMergeIntoTheDocument) {
  printer.SetDeviceDocument(kDoc);
  const Outcome out =
      Transact(50, 0x00, Text(R"({"Beta":{"Epsilon":"new"},"Delta":"changed","Zeta":"z"})"), 50);
  EXPECT_RESULT(1, out.result);
  EXPECT_EQ(Bytes{0x30}, out.data);
  // Objects merge member by member: Gamma survives beside the new Epsilon, Delta is replaced and
  // Zeta is added. The expected text has the members in name order, so Epsilon comes before the
  // older Gamma.
  EXPECT_EQ(R"({"Alpha":"one","Beta":{"Epsilon":"new","Gamma":"two"},"Delta":"changed",)"
            R"("Zeta":"z"})",
            printer.DeviceDocument());
}

TEST_F(SimLinkTest, WritesThatCannotBeMergedAreRefused) {
  printer.SetDeviceDocument(kDoc);
  // An array, a cut-off object, an object with text after it and a bare string: only one complete
  // object can be merged.
  for (const std::string bad : {"[1,2]", "{\"A\":", "{} x", "\"text\""}) {
    SCOPED_TRACE(bad);
    const Outcome out = Transact(50, 0x00, Text(bad), 50);
    // A refusal is still a completed exchange; only the data byte tells it from success.
    EXPECT_RESULT(1, out.result);
    EXPECT_EQ(Bytes{0x31}, out.data);
  }
  printer.SetRefuseWrites(true);
  // This text could be merged, so the refusal comes from the setting alone.
  EXPECT_EQ(Bytes{0x31}, Transact(50, 0x00, Text(R"({"Alpha":"x"})"), 50).data);
  EXPECT_EQ(R"({"Alpha":"one","Beta":{"Gamma":"two"},"Delta":"three"})", printer.DeviceDocument());
}

// The status transaction sends a command and GS r 1 in one write: the printer answers
// both, in order, each in its own block.
TEST_F(SimLinkTest, StatusTransactionGetsBothAnswers) {
  CDeviceInfoCommand command;
  const ByteBuffer json(std::string(R"({"Delta":"four"})"));
  command.Build(50, 0x00, &json);
  CDeviceInfoParser parser;
  parser.SetFunction(50);
  EXPECT_RESULT(1, link.TransactWithStatus(&command, &parser));
  ByteBuffer data;
  parser.GetData(&data);
  // Only the write's answer ends up in the parser's data; the status answer is kept apart.
  EXPECT_EQ(Bytes{0x30}, data.Bytes());
  ASSERT_EQ(2u, printer.Commands().size());
  EXPECT_EQ(CommandKind::TransmitStatus, printer.Commands()[1].kind);
  // Two commands but one write call, so the printer had to split them itself.
  EXPECT_EQ(1u, printer.PortCallsOf(PortCall::Write).size());
}

TEST(SimDocument, OnlyJsonObjectsReplaceTheDocument) {
  // A clock standing at 0 will do, as nothing here waits.
  SimPrinter printer([] { return 0u; });
  EXPECT_EQ(SimPrinter::DefaultDocument(), printer.DeviceDocument());
  for (const char* bad : {"", "[]", "{", "1", "{}{}"}) {
    EXPECT_FALSE(printer.SetDeviceDocument(bad)) << bad;
  }
  // None of the five refused texts may have replaced or emptied the document.
  EXPECT_EQ(SimPrinter::DefaultDocument(), printer.DeviceDocument());
  EXPECT_TRUE(printer.SetDeviceDocument(" {\"K\": \"v\"} \n"));
  // The document is written out afresh, so the spaces and the line break of the input are gone.
  EXPECT_EQ(R"({"K":"v"})", printer.DeviceDocument());
}

TEST(SimDocument, DefaultDocumentIsAPrinterDocument) {
  // FormatName, Rev and more: the engine counts it as loaded device information.
  const std::string doc = SimPrinter::DefaultDocument();
  SimPrinter printer([] { return 0u; });
  // Feeds the default back through the setter, which accepts only a JSON object.
  EXPECT_TRUE(printer.SetDeviceDocument(doc));
  EXPECT_NE(std::string::npos, doc.find(R"("FormatName":"QK-Form")"));
  EXPECT_NE(std::string::npos, doc.find(R"("Rev":"1")"));
  EXPECT_NE(std::string::npos, doc.find(R"("Setting":{)"));
}

}  // namespace
}  // namespace palvex::sim::testing
