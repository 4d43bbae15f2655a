// Named blocks: stored, read back in hexadecimal or raw form (several ACKed frames when
// larger than one), deleted and listed, with the data laid out as the engine sends it.
#include <gtest/gtest.h>

#include <string>

#include "sim_link_fixture.h"

namespace palvex::sim::testing {
namespace {

Bytes Names(const Bytes& name1, const Bytes& name2) {
  return Cat(Cat(Cat(name1, {0x00}), name2), {0x00});
}
Bytes StoreData(const Bytes& name1, const Bytes& name2, const Bytes& block) {
  const uint32_t n = static_cast<uint32_t>(block.size());
  return Cat(Cat(Cat({0x00}, Names(name1, name2)),
                 {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                  static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)}),
             block);
}
Bytes GetData(const Bytes& name1, const Bytes& name2, bool raw) {
  return Cat({static_cast<uint8_t>(raw ? 0x00 : 0x01), 0x00}, Names(name1, name2));
}

const Bytes kModeAnswerBytes{0x37, 0x5C, 0x30, 0x00};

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
  Outcome Get(const Bytes& name1, const Bytes& name2, bool raw) {
    return Transact(52, 0x00, GetData(name1, name2, raw), raw ? 152 : 52);
  }
  Outcome Delete(const Bytes& name1, const Bytes& name2) {
    return Transact(53, 0x00, Names(name1, name2), 53);
  }
  Outcome List() { return Transact(54, 0x00, {0x00}, 54); }
};

TEST_F(SimBlocks, StoreReadListDelete) {
  const Bytes a = Text("Group"), b = Text("Logo"), block{0x00, 0x0A, 0xFF, 0x7E};
  EXPECT_EQ(Store(a, b, block).data, Bytes{0x30});
  EXPECT_EQ(printer.Block(a, b), block);

  const Outcome hex = Get(a, b, false);
  EXPECT_EQ(hex.result, 1);
  EXPECT_EQ(hex.data, Text("000AFF7E"));
  const Outcome raw = Get(a, b, true);
  EXPECT_EQ(raw.result, 1);
  EXPECT_EQ(raw.data, block);
  EXPECT_EQ(raw.function, 152);

  const Outcome list = List();
  EXPECT_EQ(list.result, 1);
  EXPECT_EQ(std::string(list.data.begin(), list.data.end()),
            R"({"Blocks":[{"Name1":"Group","Name2":"Logo","Size":4}]})");

  EXPECT_EQ(Delete(a, b).data, Bytes{0x30});
  EXPECT_EQ(Delete(a, b).data, Bytes{0x31});  // no such block any more
  EXPECT_EQ(printer.BlockCount(), 0u);
}

TEST_F(SimBlocks, MissingBlockIsAnAnswerWithoutData) {
  // In either form: the raw parser falls back to the hexadecimal form.
  for (bool raw : {false, true}) {
    const Outcome out = Get(Text("A"), Text("B"), raw);
    EXPECT_EQ(out.result, 1);
    EXPECT_TRUE(out.data.empty());
    EXPECT_EQ(out.function, 52);
  }
}

TEST_F(SimBlocks, LargeBlocksTravelInSeveralAckedFrames) {
  const Bytes block = Pattern(70000);  // more than one 65535-byte raw frame
  printer.SetBlock(Text("A"), Text("B"), block);
  const Outcome raw = Get(Text("A"), Text("B"), true);
  EXPECT_EQ(raw.result, 1);
  EXPECT_EQ(raw.data, block);
  EXPECT_EQ(printer.CommandsOf(CommandKind::Ack).size(), 1u);

  printer.SetBlockSize(4096);
  printer.ClearRecord();
  const Outcome hex = Get(Text("A"), Text("B"), false);
  EXPECT_EQ(hex.result, 1);
  ASSERT_EQ(hex.data.size(), 140000u);
  EXPECT_EQ(Bytes(hex.data.begin(), hex.data.begin() + 4), Text("0007"));
  EXPECT_EQ(printer.CommandsOf(CommandKind::Ack).size(), 140000u / 4096);
}

TEST_F(SimBlocks, PlainOnlyPrinterAnswersRawRequestsInHex) {
  printer.SetBlock(Text("A"), Text("B"), {0xAB, 0xCD});
  printer.SetPlainFormOnly(true);
  const Outcome out = Get(Text("A"), Text("B"), true);
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.data, Text("ABCD"));
  EXPECT_EQ(out.function, 52);
}

TEST_F(SimBlocks, NamesMayCountTheirOwnTerminator) {
  const Bytes beacon = Text(std::string("BeaconCtl\0", 10));
  printer.SetBlock(Text("Sys"), Text("BeaconCtl"), {0x01});
  EXPECT_EQ(Get(Text("Sys"), beacon, true).data, Bytes{0x01});
  EXPECT_EQ(Delete(Text("Sys"), beacon).data, Bytes{0x30});
}

TEST_F(SimBlocks, MalformedOrRefusedStoresChangeNothing) {
  Bytes shortData = StoreData(Text("A"), Text("B"), {0x01, 0x02});
  shortData.pop_back();  // one byte fewer than the count announces
  EXPECT_EQ(Transact(51, 0x00, shortData, 51).data, Bytes{0x31});
  EXPECT_EQ(Transact(51, 0x00, Text("no names"), 51).data, Bytes{0x31});
  EXPECT_EQ(printer.BlockCount(), 0u);

  printer.SetBlock(Text("A"), Text("B"), {0x01});
  printer.SetRefuseWrites(true);
  EXPECT_EQ(Store(Text("A"), Text("C"), {0x02}).data, Bytes{0x31});
  EXPECT_EQ(Delete(Text("A"), Text("B")).data, Bytes{0x31});
  EXPECT_EQ(printer.BlockCount(), 1u);
}

TEST_F(SimBlocks, BlockListComesInBlocksToo) {
  for (char c = 'A'; c <= 'J'; ++c) printer.SetBlock(Text("G"), Text(std::string(1, c)), {0x00});
  printer.SetBlockSize(32);
  const Outcome list = List();
  EXPECT_EQ(list.result, 1);
  EXPECT_EQ(std::string(list.data.begin(), list.data.end()), printer.BlockListDocument());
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
  EXPECT_EQ(ReadBlock(), answer);
  EXPECT_EQ(ReadOnce().bytes, Bytes{});

  // Reading has begun: the repeat is answered after the rest of the first answer.
  Send(get);
  EXPECT_EQ(ReadOnce(2).bytes, Bytes(answer.begin(), answer.begin() + 2));
  Send(get);
  EXPECT_EQ(ReadBlock(), Bytes(answer.begin() + 2, answer.end()));
  EXPECT_EQ(ReadBlock(), answer);

  Send(get);
  Send(kModeOut);
  Send(get);
  EXPECT_EQ(ReadBlock(), answer);
  EXPECT_EQ(ReadBlock(), kModeAnswerBytes);
  EXPECT_EQ(ReadBlock(), answer);
  EXPECT_EQ(printer.PendingAnswerBytes(), 0u);
}

}  // namespace
}  // namespace palvex::sim::testing
