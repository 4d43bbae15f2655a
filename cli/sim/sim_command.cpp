// sim --listen: the simulated printer served over TCP, so that anything can be tried
// without hardware. Runs until SIGINT, SIGTERM or SIGHUP.
#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/support/failure.h"
#include "cli/support/open_file_limit.h"
#include "cli/sim/printer_positions.h"
#include "cli/sim/sim_setup.h"
#include "sim/net/sim_server.h"

namespace palvex::cli {
namespace {

constexpr size_t kMostPrinters = 4096;

struct SimOptions {
  std::string listen;
  size_t printers = 1;
  std::string faulty;  // positions of the printers that misbehave; empty: all of them
  SimSetup setup;
};

uint16_t PortNumber(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5 ||
      std::stoul(text) > 65535) {
    throw Failure(ExitCode::Usage, "error: --listen: no port number: \"" + text + "\"");
  }
  return static_cast<uint16_t>(std::stoul(text));
}

// HOST:PORT or HOST:FIRST-LAST, HOST an IPv6 address in brackets when it holds colons.
sim::SimServerOptions ListenAddress(const std::string& text, size_t printers) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    throw Failure(ExitCode::Usage, "error: --listen wants HOST:PORT, got \"" + text + "\"");
  }
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string portText = text.substr(colon + 1);
  const size_t dash = portText.find('-');
  sim::SimServerOptions options;
  options.host = host;
  options.port = PortNumber(portText.substr(0, dash));
  options.printers = printers;
  if (dash != std::string::npos) {
    const uint16_t last = PortNumber(portText.substr(dash + 1));
    if (options.port == 0 || last < options.port || last - options.port + 1u > kMostPrinters) {
      throw Failure(ExitCode::Usage, "error: --listen: FIRST-LAST wants 0 < FIRST <= LAST and at most " +
                                         std::to_string(kMostPrinters) + " ports, got \"" + portText + "\"");
    }
    if (printers != 1) throw Failure(ExitCode::Usage, "error: --printers and a port range FIRST-LAST exclude each other");
    options.printers = last - options.port + 1u;
  }
  return options;
}

// The set-up without its misbehaviour: for the printers that --faulty does not name.
SimSetup WellBehaved(SimSetup setup) {
  setup.pieceSize = 0;
  setup.pieceGapMs = 0;
  setup.delayMs = 0;
  setup.refuseWrites = false;
  setup.silentOn.clear();
  return setup;
}

std::string Address(const std::string& host, uint16_t port) {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

void Serve(const SimOptions& options) {
  sim::SimServerOptions address = ListenAddress(options.listen, options.printers);
  const SimPlan plan(options.setup);
  const SimPlan calm(WellBehaved(options.setup));
  std::vector<bool> faulty(address.printers, true);
  if (!options.faulty.empty()) {
    std::string error;
    auto chosen = ParsePrinterPositions(options.faulty, address.printers, &error);
    if (!chosen) throw Failure(ExitCode::Usage, "error: --faulty: " + error);
    faulty = std::move(*chosen);
  }
  // A listening socket and a connection per printer, and a few files besides.
  const size_t filesWanted = 2 * address.printers + 16;
  const size_t files = RaiseOpenFileLimit(filesWanted);
  if (files < filesWanted) {
    std::fprintf(stderr, "warning: %zu printers want %zu open files, the limit is %zu (ulimit -n)\n",
                 address.printers, filesWanted, files);
  }

  // The ending signals are blocked before the server's thread starts (it inherits the
  // mask), so that they reach only the sigwait below.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

  std::string error;
  auto server = sim::SimServer::Start(
      address,
      [&](sim::SimPrinter& printer, size_t index) { (faulty[index] ? plan : calm).ApplyTo(printer); },
      &error);
  if (!server) {
    throw Failure(ExitCode::PortOpen, "error: cannot listen on " + options.listen + ": " + error);
  }
  for (uint16_t port : server->Ports()) {
    std::printf("simulated printer listening on %s\n", Address(address.host, port).c_str());
  }
  std::fflush(stdout);

  int signal = 0;
  sigwait(&endSignals, &signal);
  server->Stop();
  server->Wait();
}

}  // namespace

void AddSimCommand(CLI::App& app, Invocation& invocation) {
  auto options = std::make_shared<SimOptions>();
  SimSetup& setup = options->setup;
  CLI::App* sim = app.add_subcommand(
      "sim", "Serve the simulated printer over TCP, one client at a time, until ended");
  sim->add_option("--listen", options->listen,
                  "HOST:PORT to listen on (port 0: a free one; the address is printed), or "
                  "HOST:FIRST-LAST for a printer on each port of the range")
      ->required();
  sim->add_option("--printers", options->printers,
                  "printers on PORT, PORT+1, ... (port 0: each on a free port)")
      ->check(CLI::Range(size_t{1}, kMostPrinters))
      ->capture_default_str();
  sim->add_option("--faulty", options->faulty,
                  "only the printers at these positions (0 the first; e.g. 0,5,10-12) take "
                  "--delay, --pieces, --refuse-writes and --silent; default: all");
  sim->add_option("--doc", setup.documentFile, "the printer's device information (a JSON object)");
  sim->add_option("--blocks", setup.blocksDir, "blocks to start with: DIR/NAME1/NAME2 holds a block");
  sim->add_option("--block-size", setup.blockSize,
                  "data bytes per answer block (0: every answer in one block)");
  sim->add_option("--pieces", setup.pieceSize, "send every answer in pieces of this many bytes");
  sim->add_option("--piece-gap", setup.pieceGapMs, "ms between the pieces");
  sim->add_option("--delay", setup.delayMs, "ms from each command to its answer");
  sim->add_flag("--refuse-writes", setup.refuseWrites,
                "refuse device-information writes, block stores and deletes");
  sim->add_option("--silent", setup.silentOn, "never answer these commands")
      ->check(CLI::IsMember(SilentCommandNames()));
  sim->callback([&invocation, options] {
    invocation.run = [options] { Serve(*options); };
  });
}

}  // namespace palvex::cli
