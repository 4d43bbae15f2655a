#include "cli/printer_session.h"

#include "cli/failure.h"
#include "cli/waiting.h"
#include "palvex/port.h"
#include "sim/sim_printer.h"

#if __has_include("palvex/ports/port_open.h")
#include "palvex/ports/port_open.h"
#define PALVEX_CLI_HAVE_PORTS 1
#endif

namespace palvex::cli {

// The port object the engine talks through: the built-in simulated printer, or a port
// opened from its URI.
struct PrinterSession::Port {
  std::unique_ptr<sim::SimPrinter> sim;
  IPort* opened = nullptr;

  ~Port() {
#ifdef PALVEX_CLI_HAVE_PORTS
    if (opened != nullptr) palvex_port_close(opened);
#endif
  }
  IPort* Get() const { return sim ? sim.get() : opened; }
};

PrinterSession::PrinterSession(const GlobalOptions& options)
    : portName_(options.port), port_(std::make_unique<Port>()) {
  if (options.port == "sim") {
    // On the machine's clock, answering at once.
    port_->sim = std::make_unique<sim::SimPrinter>();
  } else {
#ifdef PALVEX_CLI_HAVE_PORTS
    char error[256] = {};
    const int32_t result = palvex_port_open(options.port.c_str(), &port_->opened, error, sizeof error);
    if (result != PALVEX_SUCCESS || port_->opened == nullptr) {
      throw Failure(ExitCode::PortOpen, "error: cannot open port " + options.port + ": " + error);
    }
#else
    throw Failure(ExitCode::PortOpen, "error: cannot open port " + options.port +
                                          ": only the built-in simulated printer (sim) is available");
#endif
  }
  if (!options.trace.empty()) {
    throw Failure(ExitCode::PortOpen, "error: --trace is not available in this build");
  }
  engine_ = Initialize(port_->Get());
}

PrinterSession::~PrinterSession() { Finalize(&engine_); }

int32_t PrinterSession::Try(const std::string& operation,
                            const std::function<int32_t(IPalvex*)>& call) {
  IPalvex* engine = engine_;
  return RunWaiting(operation, [engine, &call] { return call(engine); });
}

void PrinterSession::Run(const std::string& operation, const std::string& doing,
                         const std::function<int32_t(IPalvex*)>& call) {
  const int32_t result = Try(operation, call);
  if (result != PALVEX_SUCCESS) {
    throw Failure(ExitCode::PrinterFailure, ResultMessage(result, Doing(doing)));
  }
}

std::string PrinterSession::Doing(const std::string& doing) const {
  return doing + " on " + portName_;
}

}  // namespace palvex::cli
