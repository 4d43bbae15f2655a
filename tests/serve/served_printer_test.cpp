// The printer worker: one job at a time, a bounded queue, status while a job runs, and a
// stop that answers what still waits. Jobs here wait on a gate, not on time.
#include "cli/serve/served_printer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <string>

#include "cli/serve/printer_operations.h"
#include "sim/net/sim_server.h"

namespace palvex::serve {
namespace {

// A job that reports it started and then holds the worker until the gate opens.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened{open.get_future().share()};
  std::promise<void> started;

  ServedPrinter::Job Job(std::atomic<int>* concurrent, std::atomic<int>* most) {
    return [this, concurrent, most](IPalvex*) {
      const int now = ++*concurrent;
      if (now > *most) *most = now;
      started.set_value();
      opened.wait();
      --*concurrent;
      return Outcome{};
    };
  }
};

ServedPrinter::Job Quick(std::atomic<int>* concurrent, std::atomic<int>* most) {
  return [concurrent, most](IPalvex* engine) {
    const int now = ++*concurrent;
    if (now > *most) *most = now;
    --*concurrent;
    Outcome outcome;
    outcome.result = engine ? PALVEX_SUCCESS : PALVEX_ERROR_NO_ENGINE;
    return outcome;
  };
}

TEST(ServedPrinter, RunsOneJobAtATimeAndBoundsTheQueue) {
  ServedPrinter printer("sim", {}, 2);
  std::atomic<int> concurrent{0}, most{0};
  Gate gate;
  auto first = printer.Submit("Hold", gate.Job(&concurrent, &most));
  ASSERT_TRUE(first);
  gate.started.get_future().wait();

  auto second = printer.Submit("Second", Quick(&concurrent, &most));
  auto third = printer.Submit("Third", Quick(&concurrent, &most));
  ASSERT_TRUE(second && third);
  EXPECT_FALSE(printer.Submit("Fourth", Quick(&concurrent, &most))) << "two may wait, not three";

  const ServedPrinter::Status status = printer.Snapshot();
  EXPECT_EQ("sim", status.uri);
  ASSERT_TRUE(status.running);
  EXPECT_EQ("Hold", *status.running);
  EXPECT_EQ((std::vector<std::string>{"Second", "Third"}), status.waiting);

  gate.open.set_value();
  EXPECT_TRUE(first->get().Ok());
  EXPECT_TRUE(second->get().Ok()) << "the engine was opened on the sim port";
  EXPECT_TRUE(third->get().Ok());
  EXPECT_EQ(1, most.load());
  const ServedPrinter::Status after = printer.Snapshot();
  EXPECT_FALSE(after.running);
  ASSERT_TRUE(after.last);
  EXPECT_EQ("Third", after.last->operation);
}

TEST(ServedPrinter, StopAnswersWaitingJobsAsNotRun) {
  ServedPrinter printer("sim", {}, 4);
  std::atomic<int> concurrent{0}, most{0};
  Gate gate;
  auto running = printer.Submit("Hold", gate.Job(&concurrent, &most));
  gate.started.get_future().wait();
  auto waiting = printer.Submit("Waiting", Quick(&concurrent, &most));
  ASSERT_TRUE(running && waiting);

  printer.Stop();
  EXPECT_TRUE(waiting->get().notRun);
  EXPECT_FALSE(printer.Submit("Late", Quick(&concurrent, &most)));
  gate.open.set_value();
  EXPECT_FALSE(running->get().notRun) << "the running job ends in its own time";
}

TEST(ServedPrinter, APortThatCannotOpenIsTheJobsOutcome) {
  ServedPrinter printer("tcp://127.0.0.1:1?connect=500", {}, 1);
  bool ran = false;
  auto future = printer.Submit("Load", [&ran](IPalvex*) {
    ran = true;
    return Outcome{};
  });
  ASSERT_TRUE(future);
  const Outcome outcome = future->get();
  EXPECT_FALSE(outcome.Ok());
  EXPECT_EQ("open", outcome.step);
  EXPECT_NE(std::string::npos, outcome.message.find("tcp://127.0.0.1:1"));
  EXPECT_FALSE(ran);
}

TEST(ServedPrinter, AJobThatThrowsBecomesAFailedOutcome) {
  ServedPrinter printer("sim", {}, 1);
  auto future = printer.Submit("Throws", [](IPalvex*) -> Outcome { throw std::runtime_error("boom"); });
  ASSERT_TRUE(future);
  const Outcome outcome = future->get();
  EXPECT_FALSE(outcome.Ok());
  EXPECT_NE(std::string::npos, outcome.message.find("boom"));
}

// A job's port failure stands for a printer switched off: the next job connects afresh.
TEST(ServedPrinter, APortFailureOpensANewPortForTheNextJob) {
  std::string error;
  auto network = palvex::sim::SimServer::Start({"127.0.0.1", 0, 1}, {}, &error);
  ASSERT_TRUE(network) << error;
  ServedPrinter printer("tcp://127.0.0.1:" + std::to_string(network->Ports()[0]), {}, 1);
  auto load = [&printer] { return printer.Submit("Load", ReadDevice)->get(); };
  ASSERT_TRUE(load().Ok());
  EXPECT_TRUE(load().Ok());
  EXPECT_EQ(1u, network->ClientsServed(0)) << "one connection while all goes well";

  for (const int32_t failure : {PALVEX_ERROR_PORT_UNAVAILABLE, PALVEX_ERROR_TIMEOUT}) {
    printer.Submit("Lost", [failure](IPalvex*) { return Outcome::Failed(failure, "Load", "lost"); })->get();
    const Outcome again = load();
    EXPECT_TRUE(again.Ok()) << again.result << " " << again.message;
  }
  EXPECT_EQ(3u, network->ClientsServed(0));
}

TEST(ServedPrinter, TheBuiltInPrinterIsNeverReopened) {
  ServedPrinter printer("sim", {}, 1);
  OperationSettings settings;
  const Changes changes{{"Setting/Density", "7"}};
  ASSERT_TRUE(printer.Submit("Write", [&](IPalvex* e) { return WriteChanges(e, changes, settings); })->get().Ok());
  printer.Submit("Lost", [](IPalvex*) { return Outcome::Failed(PALVEX_ERROR_TIMEOUT, "Load", "lost"); })->get();
  const Outcome read = printer.Submit("Load", ReadDevice)->get();
  ASSERT_TRUE(read.Ok());
  EXPECT_NE(std::string::npos, read.json.find("\"Density\":\"7\""))
      << "a new simulated printer forgets changes";
}

}  // namespace
}  // namespace palvex::serve
