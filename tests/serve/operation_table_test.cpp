// The operation table alone: who may see an operation, how long and how many ended ones
// are kept (on a clock the test moves), and that waits stay few and end on a stop.
#include "cli/serve/operation_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace palvex::serve {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The table reads its time through a lambda that holds this rig's address, so a rig must stay
// where it was built. `now` is declared before `table` so that it is initialised before the table
// can ask for the time.
struct TableRig {
  explicit TableRig(OperationLimits limits = {}) : table(limits, [this] { return now; }) {}

  std::string Start(const std::string& owner = "alice") {
    return table.Start(owner, "Load", 1, [](const JobResult& result) {
      HttpAnswer answer;
      answer.status = result.Succeeded() ? 200 : 503;
      answer.body = "done";
      return answer;
    });
  }
  // A wait of 0 makes this a plain look that does not block on a running operation.
  OperationTable::Look Look(const std::string& id, const std::string& owner = "alice") {
    return table.Wait(id, owner, milliseconds(0));
  }

  std::chrono::steady_clock::time_point now{};
  OperationTable table;
};

TEST(OperationTable, AnOperationIsSeenByItsOwnerOnlyAndAnswersOnceEnded) {
  TableRig rig;
  const std::string id = rig.Start();
  EXPECT_EQ(32u, id.size());
  EXPECT_NE(id, rig.Start()) << "ids are random";
  EXPECT_FALSE(rig.Look(id, "mallory").found);
  EXPECT_FALSE(rig.Look(id, "").found);
  // Makes an unknown id of the right length by changing the first character: one starting with 7
  // gets a 0, and one already starting with 0 gets a 1, since a 0 would leave it unchanged.
  EXPECT_FALSE(rig.Look("0" + id.substr(1) == id ? "1" + id.substr(1) : "0" + id.substr(1)).found);

  rig.now += seconds(2);
  OperationTable::Look running = rig.Look(id);
  ASSERT_TRUE(running.found);
  EXPECT_FALSE(running.answer);
  EXPECT_EQ("Load", running.operation);
  EXPECT_EQ(1u, running.printer);
  EXPECT_EQ(2000u, running.ms);

  rig.table.End(id, JobResult{});
  OperationTable::Look ended = rig.Look(id);
  ASSERT_TRUE(ended.answer);
  EXPECT_EQ(200, ended.answer->status);
  EXPECT_EQ("done", ended.answer->body);
  EXPECT_TRUE(rig.Look(id).answer) << "kept after it was fetched";
  EXPECT_FALSE(rig.Look(id, "mallory").found);
}

// The count bound is met first: with room for two, ending a third operation drops `first`. The
// clock has not moved by then, so age plays no part in it.
TEST(OperationTable, EndedOperationsAreKeptForABoundedTimeAndCount) {
  OperationLimits limits;
  limits.keptEnded = 2;
  limits.keptFor = seconds(60);
  TableRig rig(limits);
  const std::string running = rig.Start();
  const std::string first = rig.Start(), second = rig.Start(), third = rig.Start();
  rig.table.End(first, {});
  rig.table.End(second, {});
  EXPECT_TRUE(rig.Look(first).found);
  rig.table.End(third, {});
  EXPECT_FALSE(rig.Look(first).found) << "the oldest ended one makes room";
  EXPECT_TRUE(rig.Look(second).found);

  rig.now += seconds(30);
  rig.table.End(running, {});
  // The clock now stands 61 s after `third` ended but only 31 s after `running` did, on either
  // side of the 60 s bound. Another 30 s takes `running` to 61 s as well.
  rig.now += seconds(31);
  EXPECT_FALSE(rig.Look(second).found) << "ended 61 s ago";
  EXPECT_FALSE(rig.Look(third).found);
  EXPECT_TRUE(rig.Look(running).found) << "its time counts from its end, not its start";
  rig.now += seconds(30);
  EXPECT_FALSE(rig.Look(running).found);

  const std::string old = rig.Start();
  rig.now += seconds(3600);
  EXPECT_TRUE(rig.Look(old).found) << "one still running is never dropped";
}

// The wait bounds here are guards against a hang: the waits end on an event.
TEST(OperationTable, OnlyAFewCallsWaitAtOnceAndAStopEndsTheirWaits) {
  OperationLimits limits;
  limits.maxWaiters = 1;
  TableRig rig(limits);
  const std::string awaited = rig.Start(), other = rig.Start();
  OperationTable::Look seen;
  // The thread writes `seen`, so the test reads it only after the join. Waiting until Waiters() is
  // no longer 0 makes sure that this call holds the single place before the second one is tried.
  std::thread waiter([&] { seen = rig.table.Wait(awaited, "alice", seconds(30)); });
  while (rig.table.Waiters() == 0) std::this_thread::yield();

  // Real time is measured here, not the rig's clock, which stands still in this test. The 10 s
  // limit lies well below the 30 s wait, so a call that did block would show.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(rig.table.Wait(other, "alice", seconds(30)).answer);
  EXPECT_LT(std::chrono::steady_clock::now() - before, seconds(10))
      << "a second caller does not wait while one does";
  rig.table.End(awaited, {});
  waiter.join();
  ASSERT_TRUE(seen.answer) << "the waiter woke with the answer";
  EXPECT_EQ(0u, rig.table.Waiters());

  // The only place is free again, so this call can wait. Its operation is never ended, which
  // leaves the stop as the event that wakes it: the operation is found, but without an answer.
  std::thread stopped([&] { seen = rig.table.Wait(other, "alice", seconds(30)); });
  while (rig.table.Waiters() == 0) std::this_thread::yield();
  const auto stopAt = std::chrono::steady_clock::now();
  rig.table.Stop();
  stopped.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, seconds(10)) << "the stop ended the wait";
  EXPECT_TRUE(seen.found);
  EXPECT_FALSE(seen.answer);
}

}  // namespace
}  // namespace palvex::serve
