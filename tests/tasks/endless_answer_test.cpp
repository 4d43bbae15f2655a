// A printer that keeps a block answer going slowly: the block tasks end with -64 within
// their waits and leave the setting mode, on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "palvex/palvex.h"
#include "tasks/block_tasks.h"
#include "tasks/task_rig.h"

namespace {

using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::tasks::Outcome;
using palvex::tasks::Session;

TEST(EndlessAnswer, BlockTasksEndAndLeaveTheSettingMode) {
  struct Row {
    const char* what;
    CommandKind request;
    std::function<Outcome(Session&)> run;
    uint32_t longestMs;
  };
  const Row rows[] = {
      {"ListBlocks", CommandKind::BlockInfo,
       [](Session& s) {
         std::string list;
         return palvex::tasks::ListBlocks(s, &list);
       },
       5 * 13000 + 20000},
      {"ReadBlock", CommandKind::BlockGet,
       [](Session& s) {
         palvex::tasks::Bytes bytes;
         palvex::tasks::BlockRead how;
         how.firstBuffer = 4096;  // a 10 s wait
         return palvex::tasks::ReadBlock(s, {"A", "B"}, &bytes, how);
       },
       13000 + 20000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TaskRig rig;
    ASSERT_TRUE(rig.session);
    rig.printer.SetBlock({'A'}, {'B'}, palvex::sim::Bytes(60, 0x5A));
    // One 6-byte "more blocks follow" block every 2 s, without end.
    rig.printer.AddFault(ExchangeSelector::EveryOf(row.request), Fault::Endless(2, 2000));
    // They stop once they have run past the bound, so that a task which does not give
    // them up fails here at once rather than at the byte bound.
    rig.printer.AddFault(ExchangeSelector::Of(CommandKind::Ack, row.longestMs / 2000 + 1).Times(0),
                         Fault::Silent());
    const uint32_t startMs = rig.clock->Elapsed();
    const Outcome outcome = row.run(*rig.session);
    EXPECT_FALSE(outcome.Ok());
    EXPECT_EQ(PALVEX_ERROR_TIMEOUT, outcome.result);
    EXPECT_LE(rig.clock->Elapsed() - startMs, row.longestMs);
    EXPECT_FALSE(rig.printer.InSettingMode());
    EXPECT_EQ(rig.CommandsOf(CommandKind::ModeIn), rig.CommandsOf(CommandKind::ModeOut));
  }
}

}  // namespace
