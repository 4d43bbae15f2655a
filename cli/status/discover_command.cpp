// discover: the printers on the addresses the user names (and, with --local, on the serial
// ports and printer device files present), as an inventory for `palvex fleet` or as JSON
// lines, or compared with an earlier inventory. Nothing is looked at that was not named.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console/console.h"
#include "cli/status/discover_inventory.h"
#include "cli/status/discover_run.h"
#include "cli/status/scan_range.h"
#include "cli/support/end_signals.h"
#include "cli/support/failure.h"
#include "cli/support/file_bytes.h"
#include "cli/support/open_file_limit.h"
#include "palvex/ports/device_file_port.h"
#include "palvex/ports/serial_port.h"

namespace palvex::cli {
namespace {

constexpr size_t kSpareFiles = 32;

// Builds the list in a fixed order: scanned network addresses, then serial ports, then device
// files. A bad scan or port option ends in a UsageFailure here, before anything is probed.
std::vector<std::string> Addresses(const DiscoverOptions& options) {
  if (options.scan.empty() && !options.local) {
    throw UsageFailure("name what to look at: --scan RANGE (or --local)");
  }
  std::string error;
  const auto ports = status::ParseTcpPorts(options.tcpPort, &error);
  if (!ports) throw UsageFailure(error);
  // With --local alone the scan is empty, which expands to an empty list and not an error, so the
  // local ports can be added to it. Those come after the --max-hosts check and do not count
  // towards it.
  auto uris = status::ExpandScan(options.scan, *ports, options.maxHosts, &error);
  if (!uris) throw UsageFailure("--scan: " + error);
  if (options.local) {
    for (const auto& port : ports::ListSerialPorts(&error))
      uris->push_back("serial:" + port.device);
    for (const auto& device : ports::ListPrinterDevices()) uris->push_back("file:" + device.path);
  }
  return *uris;
}

std::string TextOf(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Gathers the problem lines into one message and fails as a whole, so that no comparison runs on a
// partly understood inventory.
std::vector<status::KnownPrinter> Against(const std::string& path) {
  std::vector<fleet::LineProblem> problems;
  auto known = status::KnownPrinters(TextOf(path), &problems);
  if (!problems.empty()) {
    std::string words = "error: " + path + " is not an inventory:";
    for (const auto& problem : problems) {
      words += "\n  line " + std::to_string(problem.line) + ": " + problem.words;
    }
    throw Failure(ExitCode::Usage, words);
  }
  return known;
}

void WriteResult(const std::string& path, const std::string& text) {
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  WriteFileBytes(path, bytes);
}

}  // namespace

void RunDiscover(const DiscoverOptions& options) {
  const std::vector<std::string> uris = Addresses(options);
  // Read before the first probe, so that a malformed inventory ends the command at once and not
  // after a long scan.
  const auto known =
      options.against.empty() ? std::vector<status::KnownPrinter>{} : Against(options.against);
  // A connection per address at work, and a few files besides.
  const size_t files = RaiseOpenFileLimit(options.jobs + kSpareFiles);
  // With files = 40 and 64 jobs asked for, 8 run at a time; with 33 files or fewer it is 1. The
  // test also keeps the unsigned subtraction from wrapping below zero.
  const size_t jobs = files > kSpareFiles + 1 ? std::min(options.jobs, files - kSpareFiles) : 1;
  status::ProbeSettings settings;
  settings.connectMs = options.connectMs;
  settings.timeoutMs = options.timeoutMs;
  settings.identify = options.identify;

  // Set up before RunDiscovery starts its workers, because a new thread inherits the signal mask
  // of the one that creates it.
  EndSignals signals({SIGINT, SIGTERM});
  const bool showProgress = !options.noProgress && ErrorIsTerminal();
  int stopSignal = 0;
  const auto found = status::RunDiscovery(
      uris, jobs, [&](const std::string& uri) { return status::ProbeAddress(uri, settings); },
      [&](size_t done, size_t printers) {
        if (showProgress) {
          std::fprintf(stderr, "\rlooked at %zu of %zu addresses: %zu printers\x1b[K", done,
                       uris.size(), printers);
          std::fflush(stderr);
        }
        // Once a signal is held it is not asked for again, so the first one decides the exit code
        // and later ticks still say stop.
        if (stopSignal == 0) signals.Take(&stopSignal);
        return stopSignal == 0;
      });
  if (showProgress) std::fprintf(stderr, "\r\x1b[K");

  size_t printers = 0;
  // found holds only addresses whose port opened, so the entries that are not printers are the
  // open ports counted below.
  for (const auto& entry : found) printers += entry.printer ? 1 : 0;
  std::fprintf(stderr, "%zu addresses looked at: %zu printers, %zu open but not printers\n",
               uris.size(), printers, found.size() - printers);
  if (!options.against.empty()) {
    std::string text;
    for (const auto& change : status::Compare(known, found, uris)) {
      text += (options.json ? status::ChangeJson(change) : status::ChangeText(change)) + "\n";
    }
    WriteResult("-", text);
    // The changes already went to "-", so the full list is written only when another output is
    // named; the two would otherwise run together.
    if (options.output != "-") {
      WriteResult(options.output, options.json ? status::JsonLines(found)
                                               : status::InventoryText(found, "palvex discover"));
    }
  } else {
    WriteResult(options.output, options.json ? status::JsonLines(found)
                                             : status::InventoryText(found, "palvex discover"));
  }
  // Thrown after the results are written, so a stopped run still delivers what it found.
  if (stopSignal != 0) {
    throw Failure(stopSignal == SIGTERM ? ExitCode::Terminated : ExitCode::Interrupted,
                  "stopped: the addresses not yet looked at were left out");
  }
}

}  // namespace palvex::cli
