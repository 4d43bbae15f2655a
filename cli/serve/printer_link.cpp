/*
 * Opens a printer's port on demand and runs an engine on it. Open builds the port completely
 * before storing it, so a failed attempt leaves the link closed and can be repeated. Close undoes
 * both, and the destructor goes through it as well.
 */
#include "cli/serve/printer_link.h"

#include <utility>

#include "palvex/ports/port_open.h"
#include "sim/sim_printer.h"

namespace palvex::serve {

struct PrinterLink::Port {
  ports::PortPtr opened;                      // every address
  std::unique_ptr<palvex::sim::SimPrinter> sim;  // "sim" with faults asked for
  // The simulated printer wins when present; Open fills just one of the two.
  IPort* Get() const { return sim ? static_cast<IPort*>(sim.get()) : opened.get(); }
};

PrinterLink::PrinterLink(std::string uri, std::vector<SimFault> faults)
    : uri_(std::move(uri)), faults_(std::move(faults)) {}

PrinterLink::~PrinterLink() { Close(); }

void PrinterLink::Close() {
  // The engine was given a bare pointer to the port, so it has to end before the port is
  // destroyed.
  Finalize(&engine_);
  port_.reset();
}

bool PrinterLink::ShouldReopenAfter(int32_t result) const {
  if (uri_ == "sim") return false;
  return result == PALVEX_ERROR_PORT_UNAVAILABLE || result == PALVEX_ERROR_PORT_IO ||
         result == PALVEX_ERROR_PORT_STATE || result == PALVEX_ERROR_PORT_ABORTED ||
         result == PALVEX_ERROR_TIMEOUT;
}

Outcome PrinterLink::Open() {
  if (engine_) return {};
  auto port = std::make_unique<Port>();
  // Any fault selects the simulated printer without a look at `uri_`; with none, even "sim" goes
  // through OpenPort.
  if (!faults_.empty()) {
    port->sim = std::make_unique<palvex::sim::SimPrinter>();
    for (const SimFault& fault : faults_) {
      port->sim->AddFault(palvex::sim::ExchangeSelector::EveryOf(fault.command),
                          palvex::sim::Fault::Of(fault.kind));
    }
  } else {
    std::string words;
    int32_t result = PALVEX_SUCCESS;
    port->opened = ports::OpenPort(uri_, &words, &result);
    if (!port->opened) {
      // A missing port must not be reported with a success code.
      if (result == PALVEX_SUCCESS) result = PALVEX_ERROR_PORT_IO;
      return Outcome::Failed(result, "open",
                             "opening port " + uri_ + (words.empty() ? "" : ": " + words));
    }
  }
  port_ = std::move(port);
  engine_ = Initialize(port_->Get());
  return {};
}

}  // namespace palvex::serve
