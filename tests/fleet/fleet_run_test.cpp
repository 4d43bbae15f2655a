/*
 * Checks how a FleetRun hands the printers of a list to a work function on a bounded number of
 * worker threads. A test builds the run, calls Start, then drains TakeResults until Finished;
 * printers that never began come from NotStarted. Where the moment matters, a Gate holds the
 * workers inside their work, so that a stop or an abandon meets a known number of running
 * printers. The gate must be opened before the run is destroyed, as the destructor waits for its
 * workers.
 */
#include "cli/fleet/fleet_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace palvex::fleet {
namespace {

std::vector<Printer> Printers(size_t count) {
  std::vector<Printer> printers;
  for (size_t i = 0; i < count; ++i)
    printers.push_back({"tcp://p" + std::to_string(i), "p" + std::to_string(i), i + 1});
  return printers;
}

// Work that holds every printer at work until the test opens the gate, counting how many
// are at work at once.
class Gate {
 public:
  // Called on the worker threads. Once the gate is open the wait returns at once, so the printers
  // that follow pass straight through.
  PrinterResult Work(const Printer& printer) {
    std::unique_lock<std::mutex> hold(lock);
    ++running;
    most = std::max(most, running);
    // Workers and the test wait on one condition variable for different things, so all are woken;
    // waking one could pick a waiter whose condition is still false.
    changed.notify_all();
    // Waiting releases the lock, which lets the next worker come in and be counted while this one
    // stays at work.
    changed.wait(hold, [this] { return open; });
    --running;
    PrinterResult result;
    result.printer = printer;
    result.outcome = Outcome::Ok;
    result.result = 1;
    return result;
  }
  // Has no time limit: the count must be one the run can reach, the smaller of jobs and printers,
  // and the call belongs before Open, after which `running` falls again.
  void WaitUntilRunning(size_t count) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this, count] { return running >= count; });
  }
  void Open() {
    std::lock_guard<std::mutex> hold(lock);
    open = true;
    changed.notify_all();
  }
  size_t Most() {
    std::lock_guard<std::mutex> hold(lock);
    return most;
  }

 private:
  std::mutex lock;
  std::condition_variable changed;
  size_t running = 0;
  size_t most = 0;
  bool open = false;
};

// Every result of a run that goes to its end.
std::vector<PrinterResult> AllResults(FleetRun& run) {
  std::vector<PrinterResult> all;
  while (!run.Finished()) {
    // The short wait brings the loop back to Finished even when no result comes.
    for (PrinterResult& result : run.TakeResults(std::chrono::milliseconds(50)))
      all.push_back(std::move(result));
  }
  // Results may have come in between the last take and the moment Finished turned true; without
  // this take they would be lost.
  for (PrinterResult& result : run.TakeResults(std::chrono::milliseconds(0)))
    all.push_back(std::move(result));
  return all;
}

struct BoundCase {
  // Becomes part of the gtest name, so it must be unique and hold no spaces.
  const char* name;
  size_t jobs;
  size_t printers;
};

class FleetRunBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(FleetRunBound, NeverMoreAtWorkThanJobs) {
  const BoundCase& row = GetParam();
  // 8 jobs for 4 printers give 4, and 0 jobs count as 1.
  const size_t bound = std::min(std::max<size_t>(row.jobs, 1), row.printers);
  // Declared before the run, so that it is destroyed after it: the workers use the gate until the
  // run's destructor has joined them.
  Gate gate;
  FleetRun run(Printers(row.printers), row.jobs,
               [&gate](const Printer& p) { return gate.Work(p); });
  run.Start();
  // Returning from here proves that the bound is reached; Most, read after the run, proves that it
  // was not passed.
  gate.WaitUntilRunning(bound);
  gate.Open();
  const std::vector<PrinterResult> results = AllResults(run);
  EXPECT_EQ(row.printers, results.size());
  EXPECT_EQ(bound, gate.Most());
  EXPECT_EQ(bound, run.Threads());
  const RunCounts counts = run.Counts();
  EXPECT_EQ(row.printers, counts.finished);
  EXPECT_EQ(0u, counts.running);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FleetRunBound,
                         ::testing::Values(BoundCase{"OneAtATime", 1, 5},
                                           BoundCase{"ThreeOfTen", 3, 10},
                                           BoundCase{"MoreJobsThanPrinters", 8, 4},
                                           BoundCase{"ZeroJobsMeansOne", 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FleetRunTest, FailuresAndExceptionsStopNoOtherPrinter) {
  // The work leaves `result.printer` unset, so the names checked below must have been filled in by
  // the run, also for "p4", whose work throws and returns no result.
  FleetRun run(Printers(10), 3, [](const Printer& printer) {
    if (printer.name == "p4") throw std::runtime_error("out of luck");
    PrinterResult result;
    result.outcome = printer.name == "p1" || printer.name == "p7" ? Outcome::Failed : Outcome::Ok;
    result.result = result.outcome == Outcome::Ok ? 1 : -64;
    return result;
  });
  run.Start();
  std::vector<PrinterResult> results = AllResults(run);
  ASSERT_EQ(10u, results.size());
  // With three workers the results come in the order in which they finish.
  std::sort(results.begin(), results.end(), [](const PrinterResult& a, const PrinterResult& b) {
    return a.printer.line < b.printer.line;
  });
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ("p" + std::to_string(i), results[i].printer.name) << "the result carries its printer";
    const bool fails = i == 1 || i == 4 || i == 7;
    EXPECT_EQ(fails ? Outcome::Failed : Outcome::Ok, results[i].outcome) << i;
  }
  EXPECT_EQ("internal error: out of luck", results[4].words);
  // "p1" and "p7" report a failure themselves, and the exception of "p4" counts as the third.
  EXPECT_EQ(3u, run.Counts().failed);
  EXPECT_TRUE(run.NotStarted().empty());
}

TEST(FleetRunTest, StopLetsTheRunningFinishAndStartsNoMore) {
  Gate gate;
  FleetRun run(Printers(10), 2, [&gate](const Printer& p) { return gate.Work(p); });
  run.Start();
  gate.WaitUntilRunning(2);
  // The gate is still shut, so exactly "p0" and "p1" are at work when the stop arrives and neither
  // worker can have taken another printer.
  run.RequestStop();
  EXPECT_TRUE(run.Counts().stopping);
  gate.Open();
  const std::vector<PrinterResult> results = AllResults(run);
  ASSERT_EQ(2u, results.size());
  for (const PrinterResult& result : results)
    EXPECT_EQ(Outcome::Ok, result.outcome) << "finished, not cut short";
  const std::vector<PrinterResult> rest = run.NotStarted();
  ASSERT_EQ(8u, rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    EXPECT_EQ("p" + std::to_string(i + 2), rest[i].printer.name) << "in list order";
    EXPECT_EQ(Outcome::NotRun, rest[i].outcome);
  }
}

TEST(FleetRunTest, AbandonReportsThePrintersAtWorkAsInterrupted) {
  Gate gate;
  FleetRun run(Printers(5), 2, [&gate](const Printer& p) { return gate.Work(p); });
  run.Start();
  gate.WaitUntilRunning(2);
  // Returns while both workers are still held in the gate, so it cannot be waiting for them. Its
  // list covers the whole run: two interrupted, then three not run.
  const std::vector<PrinterResult> all = run.Abandon();
  ASSERT_EQ(5u, all.size()) << "every printer once";
  EXPECT_EQ(Outcome::Interrupted, all[0].outcome);
  EXPECT_EQ(Outcome::Interrupted, all[1].outcome);
  for (size_t i = 2; i < all.size(); ++i) EXPECT_EQ(Outcome::NotRun, all[i].outcome);
  gate.Open();  // the destructor waits for the workers
}

// What the work itself reports stays: Interrupted (a stop kept a printer from its next
// call) is not a failure; anything else but Ok is.
TEST(FleetRunTest, TheWorksOwnOutcomeIsKeptButNotRunCountsAsFailed) {
  FleetRun run(Printers(3), 1, [](const Printer& printer) {
    PrinterResult result;
    result.outcome = printer.name == "p0"   ? Outcome::Interrupted
                     : printer.name == "p1" ? Outcome::NotRun
                                            : Outcome::Ok;
    return result;
  });
  run.Start();
  // One job means the results arrive in list order and need no sorting.
  const std::vector<PrinterResult> results = AllResults(run);
  ASSERT_EQ(3u, results.size());
  EXPECT_EQ(Outcome::Interrupted, results[0].outcome);
  // The work claimed NotRun for a printer that was started; the run turns that into Failed,
  // keeping NotRun for printers it never began.
  EXPECT_EQ(Outcome::Failed, results[1].outcome);
  EXPECT_EQ(Outcome::Ok, results[2].outcome);
  EXPECT_EQ(1u, run.Counts().failed);
}

TEST(FleetRunTest, NoPrintersFinishesAtOnce) {
  // The bound is the smaller of 4 jobs and 0 printers, so no thread is started and the work is
  // never called.
  FleetRun run({}, 4, [](const Printer&) { return PrinterResult{}; });
  run.Start();
  EXPECT_TRUE(run.Finished());
  EXPECT_EQ(0u, run.Threads());
  EXPECT_TRUE(run.TakeResults(std::chrono::milliseconds(0)).empty());
}

}  // namespace
}  // namespace palvex::fleet

namespace palvex::fleet {
namespace {

// One printer at a time, so that the printers run in list order: each of `failing` fails
// (or has another identity), and the run starts no printer once `limit` have.
TEST(FleetRunFailureLimit, NoPrinterStartsOnceTheLimitIsReached) {
  struct Row {
    const char* name;
    size_t limit;
    std::vector<size_t> failing;
    Outcome failure;
    size_t run;  // printers started
  };
  // Failing printers are given by index from 0. With limit 2 and failures at 2, 5 and 7, the
  // second failure is index 5: six printers have run, four are left, and 7 never gets its turn.
  // Limit 0 switches the check off.
  const Row rows[] = {
      {"the second failure stops", 2, {2, 5, 7}, Outcome::Failed, 6},
      {"a mismatch counts as a failure", 1, {3}, Outcome::Mismatch, 4},
      {"no limit runs every printer", 0, {0, 1, 2}, Outcome::Failed, 10},
      {"a limit never reached", 4, {1, 2, 3}, Outcome::Failed, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FleetRun run(Printers(10), 1, [&row](const Printer& printer) {
      PrinterResult result;
      // Lines count from 1 and the indexes in `failing` from 0.
      const bool fails =
          std::find(row.failing.begin(), row.failing.end(), printer.line - 1) != row.failing.end();
      result.outcome = fails ? row.failure : Outcome::Ok;
      return result;
    });
    // Set before Start, so that it holds from the first printer on. The words are what each
    // printer left out reports as its reason.
    run.StopAfterFailures(row.limit, "not run: too many failed");
    run.Start();
    const std::vector<PrinterResult> results = AllResults(run);
    ASSERT_EQ(row.run, results.size());
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(i + 1, results[i].printer.line);
    const std::vector<PrinterResult> rest = run.NotStarted();
    ASSERT_EQ(10 - row.run, rest.size());
    for (const PrinterResult& result : rest) {
      EXPECT_EQ(Outcome::NotRun, result.outcome);
      EXPECT_EQ("not run: too many failed", result.words);
    }
    // True just for the rows that were cut short: three failures under a limit of 4, or any number
    // under limit 0, do not set it.
    EXPECT_EQ(row.run < 10, run.Counts().limitReached);
  }
}

}  // namespace
}  // namespace palvex::fleet
