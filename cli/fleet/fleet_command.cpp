// fleet: one operation on every printer of an inventory, many at a time, with progress
// on a terminal, a report line per printer and a summary.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/console/console.h"
#include "cli/fleet/fleet_run.h"
#include "cli/fleet/inventory.h"
#include "cli/fleet/printer_job.h"
#include "cli/fleet/progress_display.h"
#include "cli/fleet/report_line.h"
#include "cli/fleet/report_output.h"
#include "cli/fleet/run_summary.h"
#include "cli/support/block_file.h"
#include "cli/support/end_signals.h"
#include "cli/support/failure.h"
#include "cli/support/file_bytes.h"
#include "cli/support/open_file_limit.h"
#include "tasks/changes.h"

namespace palvex::cli {
namespace {

using fleet::PrinterResult;

// The work is mostly waiting on printers, so many more printers than processors are
// served at once by default.
constexpr size_t kJobsPerProcessor = 8;
constexpr size_t kFewestDefaultJobs = 8;
constexpr size_t kMostDefaultJobs = 256;
// Descriptors besides one per printer at work: standard streams, report, files read.
constexpr size_t kSpareFiles = 32;
constexpr auto kRefresh = std::chrono::milliseconds(100);

// The operation that `kind` names, with what it takes from the options.
fleet::Operation OperationOf(const FleetOptions& options, fleet::Operation::Kind kind) {
  using Kind = fleet::Operation::Kind;
  fleet::Operation operation;
  operation.kind = kind;
  if (kind == Kind::Get) {
    for (const std::string& key : options.keys) {
      if (key.empty()) throw UsageFailure("KEY: a key path may not be empty");
      // Each key once: the report's values are an object keyed by path.
      const auto& keys = operation.keys;
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) operation.keys.push_back(key);
    }
  }
  if (kind == Kind::Set) {
    std::string error;
    const auto changes = tasks::ParseChanges(options.assignments, &error);
    if (!changes) throw UsageFailure("KEY=VALUE: " + error);
    operation.changes = *changes;
  }
  operation.name1 = options.name.name1;
  operation.name2 = options.name.name2;
  operation.putTimeoutMs = options.putTimeoutMs;
  operation.statusTimeoutMs = options.statusTimeoutMs;
  return operation;
}

std::string TextOf(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<fleet::Printer> PrintersOf(const FleetOptions& options) {
  const bool retry = !options.retry.empty();
  const std::string& path = retry ? options.retry : options.inventory;
  std::vector<fleet::LineProblem> problems;
  std::vector<fleet::Printer> printers = retry ? fleet::PrintersToRetry(TextOf(path), &problems)
                                               : fleet::ParseInventory(TextOf(path), &problems);
  if (!problems.empty()) {
    for (const fleet::LineProblem& problem : problems) {
      if (problem.line == 0) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.words.c_str());
      } else {
        std::fprintf(stderr, "%s:%zu: %s\n", path.c_str(), problem.line, problem.words.c_str());
      }
    }
    throw UsageFailure(path + " has " + std::to_string(problems.size()) +
                       (problems.size() == 1 ? " problem" : " problems") + "; no printer was run");
  }
  return printers;
}

size_t JobsToRun(const FleetOptions& options, size_t printers) {
  size_t jobs = options.jobs == 0 ? DefaultFleetJobs() : options.jobs;
  const size_t atWork = std::min(jobs, printers);
  const size_t files = RaiseOpenFileLimit(atWork + kSpareFiles);
  if (files < atWork + kSpareFiles) {
    jobs = files > kSpareFiles + 1 ? files - kSpareFiles : 1;
    std::fprintf(stderr,
                 "warning: the limit of %zu open files (ulimit -n) allows %zu printers at a time\n",
                 files, jobs);
  }
  return jobs;
}

void PrintSummary(const fleet::RunSummary& summary, double seconds, size_t jobs,
                  const std::string& report) {
  std::fputs(summary.Text(seconds, jobs, report).c_str(), stderr);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Failure ReportFailure(const std::string& path, const std::string& reason) {
  const std::string where = path == "-" ? "to standard output" : path;
  return Failure(ExitCode::File, "error: cannot write the report " + where + ": " + reason);
}

// The exit code of a run that `signal` stopped: 130 for SIGINT, 143 for SIGTERM, as a shell
// reports a program those end.
ExitCode StoppedExit(int signal) {
  return signal == SIGTERM ? ExitCode::Terminated : ExitCode::Interrupted;
}

// Throws when a printer was not run or stopped at work (StoppedExit of `signal`, the first
// stop signal; 130 without one), failed (1), or may still be in its setting mode (5).
void CheckTally(const fleet::Tally& tally, int signal) {
  if (tally.notRun > 0 || tally.interrupted > 0) {
    throw Failure(StoppedExit(signal), "interrupted: " + std::to_string(tally.notRun) +
                                           " printers not run, " +
                                           std::to_string(tally.interrupted) +
                                           " stopped at work; --retry with the report runs them");
  }
  if (tally.failed > 0) {
    throw Failure(ExitCode::PrinterFailure, "error: " + std::to_string(tally.failed) + " of " +
                                                std::to_string(tally.Total()) + " printers failed");
  }
  if (tally.leftInSettingMode > 0) {
    throw Failure(ExitCode::LeftInSettingMode,
                  "warning: " + std::to_string(tally.leftInSettingMode) + " of " +
                      std::to_string(tally.Total()) +
                      " printers may still be in their setting mode");
  }
}

void Run(const FleetOptions& options, const fleet::Operation& operation,
         std::vector<fleet::Printer> printers) {
  const size_t jobs = JobsToRun(options, printers.size());
  std::string reason;
  const auto report = fleet::ReportOutput::Open(options.report, &reason);
  if (!report) throw ReportFailure(options.report, reason);
  fleet::ProgressDisplay progress(!options.noProgress && ErrorIsTerminal());
  fleet::RunSummary summary;
  EndSignals signals({SIGINT, SIGTERM});
  // Set by the first signal: the sessions at work start no call but the mode-out.
  std::atomic<bool> stopping{false};

  const auto start = std::chrono::steady_clock::now();
  fleet::FleetRun run(std::move(printers), jobs,
                      [&operation, &stopping](const fleet::Printer& printer) {
                        return fleet::RunPrinterJob(operation, printer, {}, &stopping);
                      });
  auto write = [&](const std::vector<PrinterResult>& results) {
    if (results.empty()) return;
    progress.Clear();
    for (const PrinterResult& result : results) {
      report->Write(result);
      summary.Count(result);
    }
    report->Flush();
  };

  run.Start();
  int ends = 0;
  int signal = 0;  // the first stop signal
  while (!run.Finished()) {
    write(run.TakeResults(kRefresh));
    const int came = signals.Take(ends == 0 ? &signal : nullptr);
    if (came > 0 && ends == 0) {
      stopping = true;
      run.RequestStop();
      progress.Clear();
      std::fprintf(stderr,
                   "stopping: the printers at work end their running call%s, no more start (%s "
                   "again ends at once)\n",
                   operation.modeSwitch ? " and leave their setting mode" : "",
                   signal == SIGTERM ? "SIGTERM" : "Ctrl-C");
    }
    ends += came;
    if (ends > 1) {
      // Ended at once: the printers at work are reported as interrupted, their state
      // unknown; the workers are left where they are.
      write(run.Abandon());
      PrintSummary(summary, SecondsSince(start), run.Threads(), options.report);
      std::fprintf(stderr,
                   "ended at once: printers at work were interrupted and may still be in their "
                   "setting mode\n  leave each with: palvex --port PORT mode out\n");
      std::fflush(stderr);
      std::_Exit(static_cast<int>(StoppedExit(signal)));
    }
    progress.Draw(run.Counts(), SecondsSince(start));
  }
  write(run.TakeResults(std::chrono::milliseconds(0)));
  write(run.NotStarted());
  progress.Clear();
  PrintSummary(summary, SecondsSince(start), run.Threads(), options.report);
  if (report->Failed()) throw ReportFailure(options.report, report->Reason());
  CheckTally(summary.Totals(), signal);
}

}  // namespace

size_t DefaultFleetJobs() {
  const size_t processors = std::max<size_t>(1, std::thread::hardware_concurrency());
  return std::clamp(processors * kJobsPerProcessor, kFewestDefaultJobs, kMostDefaultJobs);
}

void RunFleet(const GlobalOptions& global, const FleetOptions& options,
              fleet::Operation::Kind kind) {
  if (options.inventory.empty() && options.retry.empty()) {
    throw UsageFailure("--inventory: give --inventory FILE or --retry REPORT");
  }
  if (!global.trace.empty()) throw UsageFailure("--trace is for one printer, not for fleet");
  fleet::Operation operation = OperationOf(options, kind);
  operation.modeSwitch = !global.noModeSwitch;
  std::vector<fleet::Printer> printers = PrintersOf(options);
  if (printers.empty()) {
    std::fprintf(stderr, "nothing to run again: every printer in %s succeeded\n",
                 options.retry.c_str());
    return;
  }
  if (kind == fleet::Operation::Kind::BlockPut) {
    operation.data = std::make_shared<const Bytes>(ReadBlockFile(options.blockFile, options.name));
  }
  Run(options, operation, std::move(printers));
}

}  // namespace palvex::cli
