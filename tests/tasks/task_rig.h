// A session of the printer tasks on the simulated printer, its engine on a virtual clock,
// so that refusals and silences that the library waits out take no real time.
#ifndef PALVEX_TESTS_TASKS_TASK_RIG_H
#define PALVEX_TESTS_TASKS_TASK_RIG_H

#include <gtest/gtest.h>

#include <memory>

#include "engine/palvex_engine.h"
#include "sim/sim_printer.h"
#include "support/virtual_clock.h"
#include "tasks/session.h"

struct TaskRig {
  explicit TaskRig(bool modeSwitch = true)
      : clock(MakeVirtualClock()), printer([c = clock.get()] { return c->NowMs(); }) {
    palvex::tasks::SessionOptions options;
    options.port = "sim";
    options.modeSwitch = modeSwitch;
    palvex::tasks::Outcome failure;
    session = palvex::tasks::Session::OnPort(&printer, nullptr, options, &failure,
                                             [c = clock](IPort* port) -> IPalvex* {
                                               return new CPalvex(port, c);
                                             });
  }

  size_t CommandsOf(palvex::sim::CommandKind kind) const { return printer.CommandsOf(kind).size(); }

  std::shared_ptr<VirtualClock> clock;
  palvex::sim::SimPrinter printer;
  std::unique_ptr<palvex::tasks::Session> session;  // last: ends before the printer
};

#endif  // PALVEX_TESTS_TASKS_TASK_RIG_H
