// Sessions of a served printer on the built-in simulated printer, the printer and its
// engine on a virtual clock, so that exchanges and the waits of a silent or refusing
// printer take no real time. Each session has a printer of its own, as a reopened port
// would: a session opened again forgets the changes and blocks of the one before.
#ifndef PALVEX_TESTS_SERVE_VIRTUAL_SESSIONS_H
#define PALVEX_TESTS_SERVE_VIRTUAL_SESSIONS_H

#include <memory>
#include <string>
#include <vector>

#include "cli/serve/sim_faults.h"
#include "engine/palvex_engine.h"
#include "sim/sim_printer.h"
#include "support/virtual_clock.h"
#include "tasks/session.h"

namespace palvex::serve {

// A session on a printer whose device document is `document` (the default when empty).
inline std::unique_ptr<tasks::Session> VirtualSessionWith(const std::string& document,
                                                          const tasks::SessionOptions& options,
                                                          const std::vector<SimFault>& faults,
                                                          tasks::Outcome* failure) {
  struct Printer {
    std::shared_ptr<VirtualClock> clock = MakeVirtualClock();
    palvex::sim::SimPrinter sim{[c = clock.get()] { return c->NowMs(); }};
  };
  auto printer = std::make_shared<Printer>();
  if (!document.empty()) printer->sim.SetDeviceDocument(document);
  AddSimFaults(faults, &printer->sim);
  return tasks::Session::OnPort(&printer->sim, printer, options, failure,
                                [clock = printer->clock](IPort* port) -> IPalvex* {
                                  return new CPalvex(port, clock);
                                });
}

// A ServedPrinter::SessionFactory.
inline std::unique_ptr<tasks::Session> VirtualSession(const tasks::SessionOptions& options,
                                                      const std::vector<SimFault>& faults,
                                                      tasks::Outcome* failure) {
  return VirtualSessionWith("", options, faults, failure);
}

}  // namespace palvex::serve

#endif  // PALVEX_TESTS_SERVE_VIRTUAL_SESSIONS_H
