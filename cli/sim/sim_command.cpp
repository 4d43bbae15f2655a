// sim --listen: the simulated printer served over TCP, so that anything can be tried
// without hardware. Runs until SIGINT, SIGTERM or SIGHUP.
#include <signal.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/sim/printer_positions.h"
#include "cli/sim/sim_listen.h"
#include "cli/sim/sim_setup.h"
#include "cli/support/end_signals.h"
#include "cli/support/failure.h"
#include "cli/support/open_file_limit.h"
#include "sim/net/sim_server.h"

namespace palvex::cli {
namespace {

// The set-up without its misbehaviour: for the printers that --faulty does not name.
SimSetup WellBehaved(SimSetup setup) {
  setup.pieceSize = 0;
  setup.pieceGapMs = 0;
  setup.delayMs = 0;
  setup.refuseWrites = false;
  setup.silentOn.clear();
  setup.refuseOn.clear();
  setup.paper = "ok";
  setup.paperChanges.clear();
  return setup;
}

}  // namespace

void RunSim(const SimOptions& options) {
  std::string error;
  const auto listen = ParseSimListen(options.listen, options.printers, kMostSimPrinters, &error);
  if (!listen) throw UsageFailure(error);
  const sim::SimServerOptions& address = *listen;
  const SimPlan plan(options.setup);
  const SimPlan calm(WellBehaved(options.setup));
  std::vector<bool> faulty(address.printers, true);
  if (!options.faulty.empty()) {
    auto chosen = ParsePrinterPositions(options.faulty, address.printers, &error);
    if (!chosen) throw UsageFailure("--faulty: " + error);
    faulty = std::move(*chosen);
  }
  // A listening socket and a connection per printer, and a few files besides.
  const size_t filesWanted = 2 * address.printers + 16;
  const size_t files = RaiseOpenFileLimit(filesWanted);
  if (files < filesWanted) {
    std::fprintf(stderr,
                 "warning: %zu printers want %zu open files, the limit is %zu (ulimit -n)\n",
                 address.printers, filesWanted, files);
  }

  // Blocked before the server's thread starts, so that they reach only the wait below.
#ifdef SIGHUP
  EndSignals signals({SIGINT, SIGTERM, SIGHUP});
#else
  EndSignals signals({SIGINT, SIGTERM});  // Windows has no hang-up
#endif

  auto server = sim::SimServer::Start(
      address,
      [&](sim::SimPrinter& printer, size_t index) {
        (faulty[index] ? plan : calm).ApplyTo(printer);
      },
      &error);
  if (!server) {
    throw Failure(ExitCode::PortOpen, "error: cannot listen on " + options.listen + ": " + error);
  }
  for (uint16_t port : server->Ports()) {
    std::printf("simulated printer listening on %s\n", ListenText(address.host, port).c_str());
  }
  std::fflush(stdout);

  signals.Wait();
  server->Stop();
  server->Wait();
}

}  // namespace palvex::cli
