// Named blocks: stored, read back in hexadecimal or raw form (several ACKed frames when
// larger than one), deleted and listed, with the data laid out as the engine sends it.
#include <gtest/gtest.h>

#include <string>

#include "sim_link_fixture.h"
#include "support/result_assert.h"

namespace palvex::sim::testing {
namespace {

// The helpers lay out the data of functions 51 to 54, which store, read, delete and list blocks;
// the fixture sends it over the engine's link and returns the parsed outcome. Tests then compare
// that outcome with the blocks the printer holds and with the ACKs it recorded. Names travel one
// after the other, each closed by a zero byte. The last test leaves the link out and works with
// frames and raw reads, because it depends on when reading starts.
Bytes Names(const Bytes& name1, const Bytes& name2) {
  return Cat(Cat(Cat(name1, {0x00}), name2), {0x00});
}
// The block's size goes between the names and the block as four bytes, low byte first: a 4-byte
// block is announced as 04 00 00 00.
Bytes StoreData(const Bytes& name1, const Bytes& name2, const Bytes& block) {
  const uint32_t n = static_cast<uint32_t>(block.size());
  return Cat(Cat(Cat({0x00}, Names(name1, name2)),
                 {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                  static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)}),
             block);
}
// The first byte picks the form, 0x00 for raw and 0x01 for hexadecimal. Names A and B in
// hexadecimal form give 01 00 41 00 42 00.
Bytes GetData(const Bytes& name1, const Bytes& name2, bool raw) {
  return Cat({static_cast<uint8_t>(raw ? 0x00 : 0x01), 0x00}, Names(name1, name2));
}

const Bytes kModeAnswerBytes{0x37, 0x5C, 0x30, 0x00};

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0x00 but byte 256 is 0x01.
// A lost or swapped piece of a large block therefore shows up in the comparison.
Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

class SimBlocks : public SimLinkTest {
 protected:
  Outcome Store(const Bytes& name1, const Bytes& name2, const Bytes& block) {
    return Transact(51, 0x00, StoreData(name1, name2, block), 51);
  }
  // The parser must be told which form to expect: function 152 for raw, 52 for hexadecimal.
  // Outcome.function shows which one it ended with.
  Outcome Get(const Bytes& name1, const Bytes& name2, bool raw) {
    return Transact(52, 0x00, GetData(name1, name2, raw), raw ? 152 : 52);
  }
  Outcome Delete(const Bytes& name1, const Bytes& name2) {
    return Transact(53, 0x00, Names(name1, name2), 53);
  }
  Outcome List() { return Transact(54, 0x00, {0x00}, 54); }
};

TEST_F(SimBlocks, StoreReadListDelete) {
  // The bytes include 0x00 and 0x0A, which a text-based transfer could take for an end or a line
  // break.
  const Bytes a = Text("Group"), b = Text("Logo"), block{0x00, 0x0A, 0xFF, 0x7E};
  EXPECT_EQ(Bytes{0x30}, Store(a, b, block).data);
  EXPECT_EQ(block, printer.Block(a, b));

  const Outcome hex = Get(a, b, false);
  EXPECT_RESULT(1, hex.result);
  EXPECT_EQ(Text("000AFF7E"), hex.data);
  const Outcome raw = Get(a, b, true);
  EXPECT_RESULT(1, raw.result);
  EXPECT_EQ(block, raw.data);
  EXPECT_EQ(152, raw.function);

  const Outcome list = List();
  EXPECT_RESULT(1, list.result);
  // Size counts the block's own bytes, 4, not the 8 hexadecimal digits.
  EXPECT_EQ(R"({"Blocks":[{"Name1":"Group","Name2":"Logo","Size":4}]})",
            std::string(list.data.begin(), list.data.end()));

  EXPECT_EQ(Bytes{0x30}, Delete(a, b).data);
  EXPECT_EQ(Bytes{0x31}, Delete(a, b).data);  // no such block any more
  EXPECT_EQ(0u, printer.BlockCount());
}

TEST_F(SimBlocks, MissingBlockIsAnAnswerWithoutData) {
  // In either form: the raw parser falls back to the hexadecimal form.
  for (bool raw : {false, true}) {
    const Outcome out = Get(Text("A"), Text("B"), raw);
    // Result 1 says that the exchange worked; the empty data is what tells the caller that there
    // is no such block.
    EXPECT_RESULT(1, out.result);
    EXPECT_TRUE(out.data.empty());
    EXPECT_EQ(52, out.function);
  }
}

TEST_F(SimBlocks, LargeBlocksTravelInSeveralAckedFrames) {
  const Bytes block = Pattern(70000);  // more than one 65535-byte raw frame
  printer.SetBlock(Text("A"), Text("B"), block);
  const Outcome raw = Get(Text("A"), Text("B"), true);
  EXPECT_RESULT(1, raw.result);
  EXPECT_EQ(block, raw.data);
  // Two frames carry the 70000 bytes, and the ACK is sent only between them, so one is recorded.
  EXPECT_EQ(1u, printer.CommandsOf(CommandKind::Ack).size());

  printer.SetBlockSize(4096);
  // Forgets the raw read's ACK, which would otherwise be counted below.
  printer.ClearRecord();
  const Outcome hex = Get(Text("A"), Text("B"), false);
  EXPECT_RESULT(1, hex.result);
  ASSERT_EQ(140000u, hex.data.size());
  EXPECT_EQ(Text("0007"), Bytes(hex.data.begin(), hex.data.begin() + 4));
  // The 140000 digits fill 34 blocks of 4096 and leave 736 for a 35th; with an ACK between
  // neighbours that makes 34, the rounded-down quotient.
  EXPECT_EQ(140000u / 4096, printer.CommandsOf(CommandKind::Ack).size());
}

TEST_F(SimBlocks, PlainOnlyPrinterAnswersRawRequestsInHex) {
  printer.SetBlock(Text("A"), Text("B"), {0xAB, 0xCD});
  printer.SetPlainFormOnly(true);
  const Outcome out = Get(Text("A"), Text("B"), true);
  EXPECT_RESULT(1, out.result);
  EXPECT_EQ(Text("ABCD"), out.data);
  EXPECT_EQ(52, out.function);
}

TEST_F(SimBlocks, NamesMayCountTheirOwnTerminator) {
  // The explicit length 10 keeps the zero byte in the name. Names() adds another, so the request
  // holds two in a row and must still find the block stored without any.
  const Bytes beacon = Text(std::string("BeaconCtl\0", 10));
  printer.SetBlock(Text("Sys"), Text("BeaconCtl"), {0x01});
  EXPECT_EQ(Bytes{0x01}, Get(Text("Sys"), beacon, true).data);
  EXPECT_EQ(Bytes{0x30}, Delete(Text("Sys"), beacon).data);
}

TEST_F(SimBlocks, MalformedOrRefusedStoresChangeNothing) {
  Bytes shortData = StoreData(Text("A"), Text("B"), {0x01, 0x02});
  shortData.pop_back();  // one byte fewer than the count announces
  EXPECT_EQ(Bytes{0x31}, Transact(51, 0x00, shortData, 51).data);
  // This text has no zero byte, so neither name ever ends.
  EXPECT_EQ(Bytes{0x31}, Transact(51, 0x00, Text("no names"), 51).data);
  EXPECT_EQ(0u, printer.BlockCount());

  printer.SetBlock(Text("A"), Text("B"), {0x01});
  printer.SetRefuseWrites(true);
  EXPECT_EQ(Bytes{0x31}, Store(Text("A"), Text("C"), {0x02}).data);
  // Refusing writes covers deletion too, so the block set beforehand must survive.
  EXPECT_EQ(Bytes{0x31}, Delete(Text("A"), Text("B")).data);
  EXPECT_EQ(1u, printer.BlockCount());
}

TEST_F(SimBlocks, BlockListComesInBlocksToo) {
  for (char c = 'A'; c <= 'J'; ++c) printer.SetBlock(Text("G"), Text(std::string(1, c)), {0x00});
  printer.SetBlockSize(32);
  const Outcome list = List();
  EXPECT_RESULT(1, list.result);
  EXPECT_EQ(std::string(list.data.begin(), list.data.end()), printer.BlockListDocument());
  // Ten entries of 34 characters make a list of 362, which is 12 blocks of 32 and 11 ACKs.
  EXPECT_GT(printer.CommandsOf(CommandKind::Ack).size(), 5u);
}

TEST_F(SimTest, RepeatedReadRequestIsAnsweredOnce) {
  // The engine sends some block reads twice before reading: one answer, not two. A repeat
  // after the answer was read, or after another command, is answered again.
  printer.SetBlock(Text("A"), Text("B"), {0x12});
  const Bytes get = Frame(52, Cat({0x00}, GetData(Text("A"), Text("B"), false)));
  const Bytes answer{0x3F, 0x70, 0x40, '1', '2', 0x00};
  Send(get);
  Send(get);
  EXPECT_EQ(answer, ReadBlock());
  // Nothing is left to read, so the second request was dropped and not merely delayed.
  EXPECT_EQ(Bytes{}, ReadOnce().bytes);

  // Reading has begun: the repeat is answered after the rest of the first answer.
  Send(get);
  // Taking two of the six bytes is enough to count as having begun to read.
  EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 2), ReadOnce(2).bytes);
  Send(get);
  EXPECT_EQ(Bytes(answer.begin() + 2, answer.end()), ReadBlock());
  EXPECT_EQ(answer, ReadBlock());

  Send(get);
  // The command in between makes the second request a new one, though nothing has been read yet.
  Send(kModeOut);
  Send(get);
  EXPECT_EQ(answer, ReadBlock());
  EXPECT_EQ(kModeAnswerBytes, ReadBlock());
  EXPECT_EQ(answer, ReadBlock());
  EXPECT_EQ(0u, printer.PendingAnswerBytes());
}

}  // namespace
}  // namespace palvex::sim::testing
