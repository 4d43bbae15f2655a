// The printer worker: one job at a time, a bounded queue, status while a job runs, and a
// stop that answers what still waits. Jobs here wait on a gate, not on time; the
// simulated printer runs on a virtual clock, except where a test shows the default
// sessions: the built-in printer without exchanges, a port that refuses at once, and a
// network printer (a real peer, on real time).
#include "cli/serve/served_printer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <string>

#include "serve/virtual_sessions.h"
#include "sim/net/sim_server.h"
#include "tasks/device_tasks.h"

namespace palvex::serve {
namespace {

tasks::SessionOptions On(const std::string& port) {
  tasks::SessionOptions options;
  options.port = port;
  return options;
}

// A job that reports it started and then holds the worker until the gate opens.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened{open.get_future().share()};
  std::promise<void> started;

  ServedPrinter::Job Job(std::atomic<int>* concurrent, std::atomic<int>* most) {
    return [this, concurrent, most](tasks::Session&) {
      const int now = ++*concurrent;
      if (now > *most) *most = now;
      started.set_value();
      opened.wait();
      --*concurrent;
      return JobResult{};
    };
  }
};

ServedPrinter::Job Quick(std::atomic<int>* concurrent, std::atomic<int>* most) {
  return [concurrent, most](tasks::Session& session) {
    const int now = ++*concurrent;
    if (now > *most) *most = now;
    --*concurrent;
    JobResult result;
    if (!session.Engine()) {
      result.outcome = tasks::Outcome::Failed(PALVEX_ERROR_NO_ENGINE, tasks::FailedAt::Library,
                                              "Quick", "checking the engine");
    }
    return result;
  };
}

// A job that fails with `result`, as a task does.
ServedPrinter::Job FailingWith(int32_t result) {
  return [result](tasks::Session&) {
    JobResult failed;
    failed.outcome = tasks::Outcome::OfCall(result, "Load", "lost");
    return failed;
  };
}

JobResult ReadDevice(tasks::Session& session) {
  JobResult result;
  result.outcome = tasks::ReadDeviceInfo(session, &result.json);
  return result;
}

// On the default sessions: the built-in printer's engine is opened without any exchange.
TEST(ServedPrinter, RunsOneJobAtATimeAndBoundsTheQueue) {
  ServedPrinter printer(On("sim"), {}, 2);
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
  EXPECT_TRUE(first->get().Succeeded());
  EXPECT_TRUE(second->get().Succeeded()) << "the engine was opened on the sim port";
  EXPECT_TRUE(third->get().Succeeded());
  EXPECT_EQ(1, most.load());
  const ServedPrinter::Status after = printer.Snapshot();
  EXPECT_FALSE(after.running);
  ASSERT_TRUE(after.last);
  EXPECT_EQ("Third", after.last->operation);
}

TEST(ServedPrinter, StopAnswersWaitingJobsAsNotRun) {
  ServedPrinter printer(On("sim"), {}, 4, VirtualSession);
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

// The running job's task, at work when the stop comes: no call starts after it but the
// mode-out, and the outcome says interrupted.
TEST(ServedPrinter, StopLetsTheRunningJobStartNoFurtherCall) {
  ServedPrinter printer(On("sim"), {}, 4, VirtualSession);
  Gate gate;
  auto running = printer.Submit("Set", [&gate](tasks::Session& session) {
    gate.started.set_value();
    gate.opened.wait();
    JobResult result;
    result.outcome = tasks::WriteChanges(session, {{"Setting/Density", "6"}});
    return result;
  });
  ASSERT_TRUE(running);
  gate.started.get_future().wait();
  printer.Stop();
  gate.open.set_value();
  const JobResult result = running->get();
  EXPECT_EQ(tasks::FailedAt::Interrupted, result.outcome.at);
  EXPECT_EQ("Load", result.outcome.call);
}

TEST(ServedPrinter, APortThatCannotOpenIsTheJobsOutcome) {
  ServedPrinter printer(On("tcp://127.0.0.1:1?connect=500&retry=0"), {}, 1);
  bool ran = false;
  auto future = printer.Submit("Load", [&ran](tasks::Session&) {
    ran = true;
    return JobResult{};
  });
  ASSERT_TRUE(future);
  const JobResult result = future->get();
  EXPECT_FALSE(result.Succeeded());
  EXPECT_EQ(tasks::FailedAt::PortOpen, result.outcome.at);
  EXPECT_NE(std::string::npos, result.outcome.doing.find("tcp://127.0.0.1:1"));
  EXPECT_FALSE(ran);
}

TEST(ServedPrinter, AJobThatThrowsBecomesAFailedOutcome) {
  ServedPrinter printer(On("sim"), {}, 1, VirtualSession);
  auto future = printer.Submit("Throws", [](tasks::Session&) -> JobResult {
    throw std::runtime_error("boom");
  });
  ASSERT_TRUE(future);
  const JobResult result = future->get();
  EXPECT_FALSE(result.Succeeded());
  EXPECT_NE(std::string::npos, result.outcome.doing.find("boom"));
}

// A job's port failure stands for a printer switched off: the next job connects afresh.
TEST(ServedPrinter, APortFailureOpensANewPortForTheNextJob) {
  std::string error;
  auto network = palvex::sim::SimServer::Start({"127.0.0.1", 0, 1}, {}, &error);
  ASSERT_TRUE(network) << error;
  ServedPrinter printer(On("tcp://127.0.0.1:" + std::to_string(network->Ports()[0])), {}, 1, {},
                        std::chrono::hours(1));
  auto load = [&printer] { return printer.Submit("Load", ReadDevice)->get(); };
  ASSERT_TRUE(load().Succeeded());
  EXPECT_TRUE(load().Succeeded());
  EXPECT_EQ(1u, network->ClientsServed(0)) << "one connection while all goes well";

  for (const int32_t failure : {PALVEX_ERROR_PORT_UNAVAILABLE, PALVEX_ERROR_TIMEOUT}) {
    printer.Submit("Lost", FailingWith(failure))->get();
    const JobResult again = load();
    EXPECT_TRUE(again.Succeeded()) << again.outcome.Line();
  }
  EXPECT_EQ(3u, network->ClientsServed(0));
}

TEST(ServedPrinter, TheBuiltInPrinterIsNeverReopened) {
  // Not even when the connection of every other printer is closed after each job.
  ServedPrinter printer(On("sim"), {}, 1, VirtualSession, std::chrono::milliseconds(0));
  auto write = [](tasks::Session& session) {
    JobResult result;
    result.outcome = tasks::WriteChanges(session, {{"Setting/Density", "7"}});
    return result;
  };
  ASSERT_TRUE(printer.Submit("Write", write)->get().Succeeded());
  printer.Submit("Lost", FailingWith(PALVEX_ERROR_TIMEOUT))->get();
  const JobResult read = printer.Submit("Load", ReadDevice)->get();
  ASSERT_TRUE(read.Succeeded());
  EXPECT_NE(std::string::npos, read.json.find("\"Density\":\"7\""))
      << "a new simulated printer forgets changes";
}

// Sessions on a virtual printer that count their opens and say when each one is closed;
// an open may be held at a gate, to show the connecting state.
struct CountedSessions {
  struct Printer {
    std::shared_ptr<VirtualClock> clock = MakeVirtualClock();
    palvex::sim::SimPrinter sim{[c = clock.get()] { return c->NowMs(); }};
    std::promise<void>* closed = nullptr;
    ~Printer() { closed->set_value(); }
  };

  std::atomic<int> opened{0};
  palvex::sim::Paper paper = palvex::sim::Paper::Ok;  // of every printer opened
  std::promise<void> closed[4];
  std::promise<void> release;
  std::shared_future<void> gate;
  std::promise<void> atGate;

  ServedPrinter::SessionFactory Factory() {
    return [this](const tasks::SessionOptions& options, const std::vector<SimFault>&,
                  tasks::Outcome* failure) {
      if (gate.valid()) {
        atGate.set_value();
        gate.wait();
      }
      auto printer = std::make_shared<Printer>();
      printer->closed = &closed[opened++];
      printer->sim.SetPaper(paper);
      IPort* port = &printer->sim;
      return tasks::Session::OnPort(port, printer, options, failure,
                                    [clock = printer->clock](IPort* p) -> IPalvex* {
                                      return new CPalvex(p, clock);
                                    });
    };
  }
  // Whether session `n` is closed, waiting for it up to `wait`.
  bool Closed(int n, std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
    return closed[n].get_future().wait_for(wait) == std::future_status::ready;
  }
};

// The shop's own software gets the printer's data port between the technician's actions.
TEST(ServedPrinterIdle, ZeroIdleTimeClosesTheConnectionAfterEachJob) {
  CountedSessions sessions;
  ServedPrinter printer(On("tcp://printer"), {}, 2, sessions.Factory(),
                        std::chrono::milliseconds(0));
  EXPECT_EQ(ServedPrinter::Connection::Closed, printer.Snapshot().connection);
  ASSERT_TRUE(printer.Submit("Load", ReadDevice)->get().Succeeded());
  ASSERT_TRUE(sessions.Closed(0)) << "the connection is closed before the answer";
  EXPECT_EQ(ServedPrinter::Connection::Closed, printer.Snapshot().connection);
  ASSERT_TRUE(printer.Submit("Load", ReadDevice)->get().Succeeded());
  EXPECT_EQ(2, sessions.opened.load()) << "the next job connects again";
  EXPECT_TRUE(sessions.Closed(1));
}

TEST(ServedPrinterIdle, WithinTheIdleTimeJobsShareOneConnection) {
  CountedSessions sessions;
  sessions.gate = sessions.release.get_future().share();
  {
    ServedPrinter printer(On("tcp://printer"), {}, 2, sessions.Factory(), std::chrono::hours(1));
    auto first = printer.Submit("Load", ReadDevice);
    // The worker opens the session at the gate: the page shows it connecting.
    sessions.atGate.get_future().wait();
    EXPECT_EQ(ServedPrinter::Connection::Connecting, printer.Snapshot().connection);
    sessions.release.set_value();
    ASSERT_TRUE(first->get().Succeeded());
    ASSERT_TRUE(printer.Submit("Load", ReadDevice)->get().Succeeded());
    EXPECT_EQ(1, sessions.opened.load());
    EXPECT_EQ(ServedPrinter::Connection::Open, printer.Snapshot().connection);
  }
  EXPECT_TRUE(sessions.Closed(0, std::chrono::seconds(10))) << "the end of the server closes it";
}

// A look tells the page and the metrics the paper state, and never holds the printer: the
// connection it opened is let go at once, whatever the idle time.
TEST(ServedPrinterLook, ReadsThePaperAndLetsGoOfTheConnectionItOpened) {
  CountedSessions sessions;
  sessions.paper = palvex::sim::Paper::NearEnd;
  ServedPrinter printer(On("tcp://printer"), {}, 2, sessions.Factory(), std::chrono::hours(1));
  ASSERT_TRUE(printer.Look());
  ASSERT_TRUE(sessions.Closed(0, std::chrono::seconds(10)))
      << "the look's connection is closed although the idle time is an hour";
  const ServedPrinter::Status status = printer.Snapshot();
  EXPECT_EQ(ServedPrinter::Connection::Closed, status.connection);
  EXPECT_EQ(true, status.health.reachable);
  EXPECT_EQ(tasks::Readiness::PaperNearEnd, status.health.paper);
  EXPECT_TRUE(status.health.paperAt);
  ASSERT_TRUE(status.last);
  EXPECT_EQ("Status", status.last->operation);
  EXPECT_EQ(1u, printer.Record().TalliesNow().at({"Status", "PALVEX_SUCCESS"}).count);
}

// While an operation runs or waits, its own outcome tells whether the printer is reached:
// a look would only make it wait longer.
TEST(ServedPrinterLook, IsSkippedWhileThePrinterIsBusy) {
  std::atomic<int> concurrent{0}, most{0};
  Gate gate;
  ServedPrinter printer(On("sim"), {}, 2, VirtualSession);
  auto running = printer.Submit("Held", gate.Job(&concurrent, &most));
  gate.started.get_future().wait();
  EXPECT_FALSE(printer.Look()) << "an operation runs";
  auto waiting = printer.Submit("Load", ReadDevice);
  EXPECT_FALSE(printer.Look()) << "an operation waits";
  EXPECT_EQ(std::vector<std::string>{"Load"}, printer.Snapshot().waiting);
  gate.open.set_value();
  running->get();
  ASSERT_TRUE(waiting->get().Succeeded());
  EXPECT_TRUE(printer.Look()) << "idle again";
}

TEST(ServedPrinterLook, APrinterNotReachedHasNoPaperState) {
  ServedPrinter printer(On("tcp://printer"), {}, 2,
                        [](const tasks::SessionOptions&, const std::vector<SimFault>&,
                           tasks::Outcome* failure) -> std::unique_ptr<tasks::Session> {
                          *failure = tasks::Outcome::Failed(PALVEX_ERROR_PORT_UNAVAILABLE,
                                                            tasks::FailedAt::PortOpen,
                                                            "palvex_port_open", "connecting");
                          return nullptr;
                        });
  ASSERT_TRUE(printer.Look());
  printer.Submit("Load", ReadDevice)->get();  // queued behind the look: it has ended
  const ServedPrinter::Status status = printer.Snapshot();
  EXPECT_EQ(false, status.health.reachable);
  EXPECT_FALSE(status.health.lastContact);
  EXPECT_EQ(tasks::Readiness::Unknown, status.health.paper);
}

}  // namespace
}  // namespace palvex::serve
