// The block operations and GetCommand against the simulated printer: round trips in both
// answer forms, answers in blocks and pieces, late, silent and refusing printers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "answer_frames.h"
#include "support/engine_rig.h"
#include "sim/sim_printer.h"
#include "support/result_assert.h"

namespace {

using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::sim::SimPrinter;

// The helpers pass each name as pointer and length, without a terminating zero. Store passes a
// timeout of 0 unless told otherwise, which leaves the wait to the engine.
class BlockDataSimTest : public SimEngineTest {
 protected:
  int32_t Store(const std::string& name1, const std::string& name2, const Bytes& block,
                uint32_t timeout = 0) {
    return engine.SetBlockData(name1.data(), static_cast<uint32_t>(name1.size()), name2.data(),
                               static_cast<uint32_t>(name2.size()), block.data(),
                               static_cast<uint32_t>(block.size()), timeout);
  }
  int32_t ReadBlock(const std::string& name1, const std::string& name2, uint8_t raw, Bytes& block,
                    uint32_t bufferSize = 4096) {
    // The 0xEE filling makes bytes the engine did not write stand out from real zeros.
    block.assign(bufferSize, 0xEE);
    // This start value is larger than the buffer size used here. If the engine leaves the length
    // alone, the block stays at full size and the tests that expect an empty or exact block fail.
    uint32_t length = 0xDEADBEEF;
    const int32_t result = engine.GetBlockData(name1.data(), static_cast<uint32_t>(name1.size()),
                                               name2.data(), static_cast<uint32_t>(name2.size()),
                                               block.data(), bufferSize, &length, raw);
    // A reported length above the buffer size must not enlarge the block, which would add bytes
    // the engine never delivered.
    if (length <= bufferSize) block.resize(length);
    return result;
  }
  int32_t Delete(const std::string& name1, const std::string& name2) {
    return engine.DeleteBlockData(name1.data(), static_cast<uint32_t>(name1.size()), name2.data(),
                                  static_cast<uint32_t>(name2.size()));
  }
};

// Every byte value, zero bytes included, so that both forms must carry them all.
Bytes AllByteValues() {
  // As 7 is odd, i * 7 modulo 256 takes all 256 values in the first 256 steps; the other 44 repeat
  // the start. A length of 300 (0x012C) also needs both bytes of a 2-byte length field.
  Bytes block;
  for (int i = 0; i < 300; ++i) block.push_back(static_cast<uint8_t>(i * 7));
  return block;
}

TEST_F(BlockDataSimTest, StoredBlockReadsBackInBothForms) {
  const Bytes block = AllByteValues();
  ASSERT_RESULT(1, Store("Logos", "Logo1", block));
  // The printer's copy is checked directly, so that a store error undone by a matching read error
  // cannot pass.
  EXPECT_EQ(block, printer.Block(BytesOf(std::string("Logos")), BytesOf(std::string("Logo1"))));

  // A raw value of 1 asks for plain bytes, 0 for hexadecimal text.
  for (const uint8_t raw : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(raw));
    Bytes read;
    EXPECT_RESULT(1, ReadBlock("Logos", "Logo1", raw, read));
    EXPECT_EQ(block, read);
  }
}

TEST_F(BlockDataSimTest, BlockListAndDeletion) {
  ASSERT_RESULT(1, Store("N1", "A", {1, 2, 3}));
  IJSONParser* info = nullptr;
  ASSERT_RESULT(1, engine.GetBlockDataInfo(&info));
  int32_t count = 0;
  EXPECT_RESULT(1, info->GetArraySize("Blocks", 6, &count));
  EXPECT_EQ(1, count);

  EXPECT_RESULT(1, Delete("N1", "A"));
  EXPECT_EQ(0u, printer.BlockCount());
  // The printer refuses to delete what it does not hold.
  EXPECT_RESULT(PALVEX_ERROR_WRITE_REFUSED, Delete("N1", "A"));
  // A missing block answers without data.
  Bytes read;
  // The empty block shows that the engine set the length to 0 and did not just return the error.
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, ReadBlock("N1", "A", 0, read));
  EXPECT_TRUE(read.empty());

  // An empty list still has its "Blocks" array: the lookup succeeds and has to overwrite the count
  // of 1 left from above.
  ASSERT_RESULT(1, engine.GetBlockDataInfo(&info));
  EXPECT_RESULT(1, info->GetArraySize("Blocks", 6, &count));
  EXPECT_EQ(0, count);
}

// Answers in blocks of 16 data bytes (each acknowledged) and in pieces are joined.
TEST_F(BlockDataSimTest, AnswersInBlocksAndPiecesAreJoined) {
  const Bytes block = AllByteValues();
  printer.SetBlock(BytesOf(std::string("N")), BytesOf(std::string("B")), block);
  printer.SetBlockSize(16);
  for (const uint8_t raw : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(raw));
    // Without clearing, the acknowledgements of the first pass would satisfy the check in the
    // second.
    printer.ClearRecord();
    Bytes read;
    EXPECT_RESULT(1, ReadBlock("N", "B", raw, read));
    EXPECT_EQ(block, read);
    EXPECT_GT(printer.CommandsOf(CommandKind::Ack).size(), 0u);
  }
  IJSONParser* info = nullptr;
  EXPECT_RESULT(1, engine.GetBlockDataInfo(&info));

  // The block size goes back to 0 first, so that the next read is about pieces.
  printer.SetBlockSize(0);
  printer.AddFault(ExchangeSelector::Of(CommandKind::BlockGet), Fault::Pieces(7, 30));
  Bytes read;
  EXPECT_RESULT(1, ReadBlock("N", "B", 0, read));
  EXPECT_EQ(block, read);
}

TEST_F(BlockDataSimTest, PlainBytesAskedOfAPrinterWithoutThatForm) {
  const Bytes block = AllByteValues();
  printer.SetBlock(BytesOf(std::string("N")), BytesOf(std::string("B")), block);
  // The plain form meant here is the zero-terminated answer, which carries a block as hexadecimal
  // text. The caller asks for plain bytes with raw 1 and must still get the decoded block, not its
  // digits.
  printer.SetPlainFormOnly(true);
  Bytes read;
  EXPECT_RESULT(1, ReadBlock("N", "B", 1, read));
  EXPECT_EQ(block, read);
}

// For this name one ReadBlock call sends the same request two times, yet the caller sees a single
// result. The count is asserted before the requests are indexed, since a shorter list would be
// read past its end.
TEST_F(BlockDataSimTest, SpecialNamesAreRequestedTwice) {
  printer.SetBlock(BytesOf(std::string("N")), BytesOf(std::string("BeaconCtl")), {0x42});
  Bytes read;
  EXPECT_RESULT(1, ReadBlock("N", "BeaconCtl", 0, read));
  EXPECT_EQ(Bytes{0x42}, read);
  const auto requests = printer.CommandsOf(CommandKind::BlockGet);
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(requests[0].bytes, requests[1].bytes);
}

// The store's answer is awaited for the wait (given, or derived from the size); a later
// answer is not.
TEST_F(BlockDataSimTest, StoreWaitsForALateAnswer) {
  struct Case {
    const char* what;
    uint32_t lateMs;
    uint32_t timeout;
    int32_t result;
  };
  // For one byte the derived wait is 10000 ms, so an answer after 9000 ms counts and one after
  // 15000 ms does not. The same 15000 ms is in time once 20000 ms are given, and a given 2000 ms
  // also shortens the wait, so 3000 ms is too late.
  const std::vector<Case> cases = {
      {"within the derived 10000 ms", 9000, 0, 1},
      {"after the derived wait", 15000, 0, PALVEX_ERROR_TIMEOUT},
      {"within a given 20000 ms", 15000, 20000, 1},
      {"after a given 2000 ms", 3000, 2000, PALVEX_ERROR_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case keeps the clock, the faults and an answer that came too late out of
    // the next one.
    EngineRig rig(EngineRig::On::Sim);
    rig.printer.AddFault(ExchangeSelector::Of(CommandKind::BlockStore), Fault::Late(c.lateMs));
    const uint8_t byte = 0x01;
    EXPECT_RESULT(c.result, rig.engine.SetBlockData("N", 1, "B", 1, &byte, 1, c.timeout));
    // A store that times out is not sent again: the printer sees one command in all four cases.
    EXPECT_EQ(1u, rig.printer.CommandsOf(CommandKind::BlockStore).size());
  }
}

// A refusal must reach the caller as an error and leave the printer's blocks as they were: none
// after the refused store, still one after the refused delete.
TEST_F(BlockDataSimTest, RefusingPrinter) {
  printer.SetRefuseWrites(true);
  EXPECT_RESULT(PALVEX_ERROR_WRITE_REFUSED, Store("N", "B", {1}));
  EXPECT_EQ(0u, printer.BlockCount());
  printer.SetRefuseWrites(false);
  ASSERT_RESULT(1, Store("N", "B", {1}));
  printer.AddFault(ExchangeSelector::Of(CommandKind::BlockDelete), Fault::Refuse());
  EXPECT_RESULT(PALVEX_ERROR_WRITE_REFUSED, Delete("N", "B"));
  EXPECT_EQ(1u, printer.BlockCount());
}

TEST_F(BlockDataSimTest, GarbageAndSilence) {
  printer.SetBlock(BytesOf(std::string("N")), BytesOf(std::string("B")), {1, 2});
  printer.AddFault(ExchangeSelector::Of(CommandKind::BlockGet), Fault::Garbage());
  Bytes read;
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, ReadBlock("N", "B", 0, read));

  // Two silent block-list requests, then an answer on the third attempt.
  printer.AddFault(ExchangeSelector::Of(CommandKind::BlockInfo).Times(2), Fault::Silent());
  IJSONParser* info = nullptr;
  EXPECT_RESULT(1, engine.GetBlockDataInfo(&info));
  // Two silent attempts and the answered one make three requests; no further attempt follows a
  // success.
  EXPECT_EQ(3u, printer.CommandsOf(CommandKind::BlockInfo).size());

  printer.AddFault(ExchangeSelector::EveryOf(CommandKind::BlockInfo), Fault::Silent());
  // The three requests from above would otherwise be counted too, giving 8 instead of 5.
  printer.ClearRecord();
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, engine.GetBlockDataInfo(&info));
  EXPECT_EQ(5u, printer.CommandsOf(CommandKind::BlockInfo).size());
}

// What GetCommand builds is byte for byte what the operations send.
TEST_F(BlockDataSimTest, GetCommandMatchesWhatTheOperationsSend) {
  using namespace std::string_literals;
  // The s suffix is needed: built from a plain literal, the string would end before the zero.
  // Store below passes the same names without it, 5 bytes instead of 6, and both commands must
  // still be equal.
  const std::string name1 = "Logos\0"s;  // terminating zero bytes counted
  const std::string name2 = "Logo1\0"s;
  const Bytes block = {0xCC, 0x00, 0xDD};
  const BlockCommandParams params{name1.data(), static_cast<uint32_t>(name1.size()),
                                  name2.data(), static_cast<uint32_t>(name2.size()),
                                  block.data(), static_cast<uint32_t>(block.size())};
  Bytes built(64);
  // The size goes in as the room in the buffer and comes back as the length of the command, to
  // which the buffer is then cut.
  uint32_t size = 64;
  ASSERT_RESULT(1, engine.GetCommand(51, 0, &params, sizeof params, built.data(), &size));
  built.resize(size);
  ASSERT_RESULT(1, Store("Logos", "Logo1", block));
  EXPECT_EQ(built, printer.CommandsOf(CommandKind::BlockStore).at(0).bytes);

  // Kind 0 is the command ModeIn sends and kind 1 that of ModeOut; neither takes parameters.
  for (const uint8_t kind : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Bytes mode(12);
    // The size is set again for each call because the call before has overwritten it. 12 bytes are
    // exactly enough for a mode command.
    size = 12;
    ASSERT_RESULT(1, engine.GetCommand(kind, 0, nullptr, 0, mode.data(), &size));
    printer.ClearRecord();
    EXPECT_RESULT(1, kind == 0 ? engine.ModeIn() : engine.ModeOut());
    const auto sent = printer.CommandsOf(kind == 0 ? CommandKind::ModeIn : CommandKind::ModeOut);
    // The record was cleared just before, so this one command can only come from the call above.
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(mode, sent[0].bytes);
  }
}

}  // namespace
