// The block tasks on the simulated printer: inside the setting mode, and a block larger
// than the first buffer read once more into the size the engine reports.
#include "tasks/block_tasks.h"

#include <gtest/gtest.h>

#include <string>

#include "tasks/task_rig.h"

namespace {

using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::tasks::BlockName;
using palvex::tasks::BlockRead;
using palvex::tasks::Bytes;
using palvex::tasks::Outcome;

Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(BlockTasks, StoreListReadAndDeleteEachInsideTheSettingMode) {
  TaskRig rig;
  const BlockName name{"Logo", "Header"};
  const Bytes data = Pattern(300);
  ASSERT_TRUE(palvex::tasks::StoreBlock(*rig.session, name, data).Ok());
  EXPECT_EQ(data, rig.printer.Block(Text("Logo"), Text("Header")));

  std::string list;
  ASSERT_TRUE(palvex::tasks::ListBlocks(*rig.session, &list).Ok());
  EXPECT_NE(std::string::npos, list.find(R"("Name1":"Logo")")) << list;

  Bytes read;
  ASSERT_TRUE(palvex::tasks::ReadBlock(*rig.session, name, &read).Ok());
  EXPECT_EQ(data, read);

  ASSERT_TRUE(palvex::tasks::DeleteBlock(*rig.session, name).Ok());
  EXPECT_EQ(0u, rig.printer.BlockCount());
  EXPECT_EQ(4u, rig.CommandsOf(CommandKind::ModeIn));
  EXPECT_EQ(4u, rig.CommandsOf(CommandKind::ModeOut));
}

TEST(BlockTasks, ABlockReadWholeIsHandedOverWhenLeavingTheSettingModeFails) {
  for (const Fault& fault : {Fault::Refuse(), Fault::Silent()}) {
    TaskRig rig;
    const Bytes data = Pattern(300);
    rig.printer.SetBlock(Text("A"), Text("B"), data);
    rig.printer.AddFault(ExchangeSelector::EveryOf(CommandKind::ModeOut), fault);
    Bytes read;
    const Outcome outcome = palvex::tasks::ReadBlock(*rig.session, {"A", "B"}, &read);
    EXPECT_TRUE(outcome.Ok()) << outcome.Line();
    EXPECT_TRUE(outcome.LeftInSettingMode());
    EXPECT_EQ(data, read);
  }
}

// The line closes once the whole block has arrived, before the mode-out goes out: the
// block is handed over, the failed mode-out beside it.
TEST(BlockTasks, ABlockReadWholeIsHandedOverWhenTheLineClosesBeforeTheModeOut) {
  const Bytes data = Pattern(300);
  size_t writes = 0;  // the task's writes on a sound line; the mode-out's is the last
  {
    TaskRig rig;
    rig.printer.SetBlock(Text("A"), Text("B"), data);
    Bytes read;
    ASSERT_TRUE(palvex::tasks::ReadBlock(*rig.session, {"A", "B"}, &read).Ok());
    writes = rig.printer.PortCallsOf(palvex::sim::PortCall::Write).size();
    ASSERT_EQ(1u, rig.CommandsOf(CommandKind::ModeOut));
  }
  TaskRig rig;
  rig.printer.SetBlock(Text("A"), Text("B"), data);
  rig.printer.AddPortStatus(
      {palvex::sim::PortCall::Write, static_cast<uint32_t>(writes), PALVEX_PORT_DISCONNECTED, 0});
  Bytes read;
  const Outcome outcome = palvex::tasks::ReadBlock(*rig.session, {"A", "B"}, &read);
  EXPECT_TRUE(outcome.Ok()) << outcome.Line();
  EXPECT_TRUE(outcome.LeftInSettingMode());
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::ModeOut)) << "the mode-out reached the printer";
  EXPECT_EQ(data, read);
}

TEST(BlockTasks, ABlockLargerThanTheFirstBufferIsReadOnceMore) {
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "hex");
    TaskRig rig;
    const Bytes data = Pattern(5000);
    rig.printer.SetBlock(Text("A"), Text("B"), data);
    Bytes read;
    BlockRead how;
    how.raw = raw;
    how.firstBuffer = 100;
    const Outcome outcome = palvex::tasks::ReadBlock(*rig.session, {"A", "B"}, &read, how);
    ASSERT_TRUE(outcome.Ok()) << outcome.Line();
    EXPECT_EQ(data, read);
    EXPECT_EQ(2u, rig.CommandsOf(CommandKind::BlockGet));
  }
}

// The default first buffer is small: a printer silent on the read is given up after its
// 10 s, and still a block far larger than four such buffers is read whole, once more.
TEST(BlockTasks, TheDefaultFirstReadIsShortYetLearnsTheSizeOfALargeBlock) {
  {
    TaskRig rig;
    rig.printer.SetBlock(Text("A"), Text("B"), Pattern(300));
    rig.printer.AddFault(ExchangeSelector::Of(CommandKind::BlockGet), Fault::Silent());
    Bytes read;
    const uint32_t startMs = rig.clock->NowMs();
    const Outcome outcome = palvex::tasks::ReadBlock(*rig.session, {"A", "B"}, &read);
    EXPECT_EQ(PALVEX_ERROR_TIMEOUT, outcome.result) << outcome.Line();
    // The read's 10 s, the setting mode in and out and the request's send around it.
    EXPECT_LT(rig.clock->NowMs() - startMs, 15000u);
  }
  {
    TaskRig rig;
    rig.printer.SetBlockSize(60000);
    const Bytes data = Pattern(6u << 20);
    rig.printer.SetBlock(Text("A"), Text("B"), data);
    Bytes read;
    const Outcome outcome = palvex::tasks::ReadBlock(*rig.session, {"A", "B"}, &read);
    ASSERT_TRUE(outcome.Ok()) << outcome.Line();
    EXPECT_EQ(data, read);
    EXPECT_EQ(2u, rig.CommandsOf(CommandKind::BlockGet));
  }
}

TEST(BlockTasks, AMissingBlockFailsWithItsNameAndLeavesTheSettingMode) {
  TaskRig rig;
  Bytes read{1, 2, 3};
  const Outcome outcome = palvex::tasks::ReadBlock(*rig.session, {"No", "Such"}, &read);
  EXPECT_FALSE(outcome.Ok());
  EXPECT_EQ("GetBlockData", outcome.call);
  EXPECT_EQ("No/Such", outcome.target);
  EXPECT_EQ((Bytes{1, 2, 3}), read);
  EXPECT_FALSE(rig.printer.InSettingMode());
}

// The 4-byte length field counts the block, both names and PALVEX_BLOCK_COMMAND_BYTES.
TEST(BlockTasks, TheLargestBlockLeavesRoomForTheNamesInTheLengthField) {
  struct Row {
    BlockName name;
    uint64_t largest;
  };
  const Row rows[] = {
      {{"A", "B"}, 0xFFFFFFFFull - 9 - 2},
      {{"Logo", "Header"}, 0xFFFFFFFFull - 9 - 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name.Text());
    EXPECT_EQ(row.largest, palvex::tasks::LargestBlock(row.name));
    EXPECT_TRUE(palvex::tasks::CheckBlockSize(row.name, row.largest).Ok());
    const Outcome beyond = palvex::tasks::CheckBlockSize(row.name, row.largest + 1);
    EXPECT_EQ(PALVEX_ERROR_INVALID_ARGUMENT, beyond.result);
    EXPECT_EQ("a block under these names holds at most " + std::to_string(row.largest) + " bytes",
              beyond.detail);
    EXPECT_FALSE(palvex::tasks::CheckBlockSize(row.name, uint64_t{1} << 32).Ok());
  }
}

// The documented limit is the engine's own: one byte more is refused before anything is
// sent (the engine borrows the block, so a 1-byte buffer stands in for the large one).
TEST(BlockTasks, TheEngineRefusesOneByteBeyondTheLargestBlock) {
  TaskRig rig;
  const BlockName name{"A", "B"};
  const uint8_t byte = 0;
  const auto beyond = static_cast<uint32_t>(palvex::tasks::LargestBlock(name) + 1);
  EXPECT_EQ(PALVEX_ERROR_INVALID_ARGUMENT,
            SetBlockData(rig.session->Engine(), "A", 1, "B", 1, &byte, beyond, 0));
  EXPECT_EQ(0u, rig.CommandsOf(CommandKind::BlockStore));
}

}  // namespace
