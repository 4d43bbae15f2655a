// fleet: one operation on every printer of an inventory, many at a time, with progress
// on a terminal, a report line per printer and a summary.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/console/console.h"
#include "cli/fleet/backup_names.h"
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
#include "cli/support/settings_guards.h"
#include "tasks/changes.h"
#include "tasks/profile.h"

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
  operation.identityKey = options.guards.identityKey;
  if (operation.identityKey.empty()) throw UsageFailure("--identity-key may not be empty");
  if (kind == Kind::Apply || kind == Kind::Diff) {
    std::string error;
    const auto wanted = tasks::ParseProfile(ReadText(options.profile), &error);
    if (!wanted) throw UsageFailure(options.profile + ": " + error);
    auto request = std::make_shared<tasks::ApplyRequest>(
        RequestOf(options.guards, kind == Kind::Apply && options.check));
    request->wanted = *wanted;
    operation.settings = std::move(request);
  }
  return operation;
}

// What the run does besides each printer's work: the backups' folder and file names.
struct Backups {
  std::string folder;
  std::map<std::string, std::string> files;  // printer name to file name
};

// The file names of the printers' backups, and their folder, made when missing. Two
// printers whose names give one file name are a usage failure: neither would be kept.
Backups BackupsOf(const FleetOptions& options, const std::vector<fleet::Printer>& printers) {
  std::vector<fleet::LineProblem> problems;
  Backups backups{options.folder, fleet::BackupFileNames(printers, &problems)};
  const std::string& source = options.retry.empty() ? options.inventory : options.retry;
  for (const fleet::LineProblem& problem : problems) {
    std::fprintf(stderr, "%s:%zu: %s\n", source.c_str(), problem.line, problem.words.c_str());
  }
  if (!problems.empty()) throw UsageFailure(source + ": names that give one backup file name");
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(options.folder), error);
  if (error || !std::filesystem::is_directory(std::filesystem::path(options.folder))) {
    throw Failure(ExitCode::File, "error: cannot make the folder " + options.folder + ": " +
                                      (error ? error.message() : "not a folder"));
  }
  return backups;
}

// Writes the backup a printer's work gave into its file; a file that cannot be written is
// the printer's failure.
void KeepBackup(const Backups& backups, PrinterResult& result) {
  if (result.outcome != fleet::Outcome::Ok || result.backup.empty()) return;
  const std::string path =
      (std::filesystem::path(backups.folder) / backups.files.at(result.printer.name)).string();
  try {
    WriteFileBytes(path, Bytes(result.backup.begin(), result.backup.end()));
    result.file = path;
  } catch (const Failure& failure) {
    result.outcome = fleet::Outcome::Failed;
    result.result = PALVEX_ERROR_INVALID_ARGUMENT;
    result.words = "the backup could not be written";
    result.step = "writing the backup";
    result.detail = failure.what();
  }
  result.backup.clear();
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

// Throws when a stop signal kept printers from running or stopped them at work
// (StoppedExit of `signal`, the first stop signal), a printer failed (1; also when a canary
// or --max-fail then kept the others from starting), had another identity than the
// inventory's (8), or may still be in its setting mode (5).
void CheckTally(const fleet::Tally& tally, int signal) {
  if (signal != 0 && (tally.notRun > 0 || tally.interrupted > 0)) {
    throw Failure(StoppedExit(signal), "interrupted: " + std::to_string(tally.notRun) +
                                           " printers not run, " +
                                           std::to_string(tally.interrupted) +
                                           " stopped at work; --retry with the report runs them");
  }
  const std::string notRun =
      tally.notRun > 0 ? "; " + std::to_string(tally.notRun) + " not run" : "";
  if (tally.failed > 0) {
    throw Failure(ExitCode::PrinterFailure, "error: " + std::to_string(tally.failed) + " of " +
                                                std::to_string(tally.Total()) + " printers failed" +
                                                notRun);
  }
  if (tally.mismatched > 0) {
    throw Failure(ExitCode::IdentityMismatch,
                  "error: " + std::to_string(tally.mismatched) + " of " +
                      std::to_string(tally.Total()) +
                      " printers have another identity than the inventory's: not touched" + notRun);
  }
  if (tally.leftInSettingMode > 0) {
    throw Failure(ExitCode::LeftInSettingMode,
                  "warning: " + std::to_string(tally.leftInSettingMode) + " of " +
                      std::to_string(tally.Total()) +
                      " printers may still be in their setting mode");
  }
}

// What every part of a run shares: the report, the progress line, the summary and the
// stop signals.
struct RunState {
  RunState(const FleetOptions& options, const fleet::Operation& operation,
           std::unique_ptr<fleet::ReportOutput> report, bool progress)
      : options(options), operation(operation), report(std::move(report)), progress(progress) {}

  const FleetOptions& options;
  const fleet::Operation& operation;
  std::unique_ptr<fleet::ReportOutput> report;
  fleet::ProgressDisplay progress;
  fleet::RunSummary summary;
  EndSignals signals{{SIGINT, SIGTERM}};
  // Set by the first signal: the sessions at work start no call but the mode-out.
  std::atomic<bool> stopping{false};
  int ends = 0;
  int signal = 0;  // the first stop signal
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  void Write(const std::vector<PrinterResult>& results) {
    if (results.empty()) return;
    progress.Clear();
    for (const PrinterResult& result : results) {
      report->Write(result);
      summary.Count(result);
    }
    report->Flush();
  }
};

// Runs `run` to its end, writing its results; a second stop signal ends the tool at once.
void Drive(fleet::FleetRun& run, RunState& state) {
  run.Start();
  while (!run.Finished()) {
    state.Write(run.TakeResults(kRefresh));
    const int came = state.signals.Take(state.ends == 0 ? &state.signal : nullptr);
    if (came > 0 && state.ends == 0) {
      state.stopping = true;
      run.RequestStop();
      state.progress.Clear();
      std::fprintf(stderr,
                   "stopping: the printers at work end their running call%s, no more start (%s "
                   "again ends at once)\n",
                   state.operation.modeSwitch ? " and leave their setting mode" : "",
                   state.signal == SIGTERM ? "SIGTERM" : "Ctrl-C");
    }
    state.ends += came;
    if (state.ends > 1) {
      // Ended at once: the printers at work are reported as interrupted, their state
      // unknown; the workers are left where they are.
      state.Write(run.Abandon());
      PrintSummary(state.summary, SecondsSince(state.start), run.Threads(), state.options.report);
      std::fprintf(stderr,
                   "ended at once: printers at work were interrupted and may still be in their "
                   "setting mode\n  leave each with: palvex --port PORT mode out\n");
      std::fflush(stderr);
      std::_Exit(static_cast<int>(StoppedExit(state.signal)));
    }
    state.progress.Draw(run.Counts(), SecondsSince(state.start));
  }
  state.Write(run.TakeResults(std::chrono::milliseconds(0)));
  state.Write(run.NotStarted());
  state.progress.Clear();
}

// The failures of `total` printers at which --max-fail starts no more: the share reached,
// and at least one (0 % stops at the first failure); 0 for no limit.
size_t FailureLimit(double percent, size_t total) {
  if (percent < 0) return 0;
  const auto share = static_cast<size_t>(std::ceil(percent * static_cast<double>(total) / 100.0));
  return std::max<size_t>(1, share);
}

std::string Percent(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", percent);
  return text;
}

// The printers a canary failure or --max-fail kept from starting, as NotRun.
std::vector<PrinterResult> NotRunAfter(std::vector<fleet::Printer> printers,
                                       const std::string& words) {
  std::vector<PrinterResult> rest;
  for (fleet::Printer& printer : printers) {
    PrinterResult result;
    result.printer = std::move(printer);
    result.outcome = fleet::Outcome::NotRun;
    result.words = words;
    rest.push_back(std::move(result));
  }
  return rest;
}

// fleet diff's exit: 0 every printer as wanted, 1 some drifted (every printer compared),
// 2 some could not be compared (unreachable, failed, mismatched, not run); 130 or 143 when a
// stop signal ended the run early.
void CheckDrift(const fleet::Tally& tally, int signal) {
  if (signal != 0 && (tally.notRun > 0 || tally.interrupted > 0)) {
    throw Failure(StoppedExit(signal),
                  "interrupted: " + std::to_string(tally.notRun) + " printers not compared");
  }
  const size_t missed = tally.failed + tally.mismatched + tally.notRun + tally.interrupted;
  if (missed > 0) {
    throw Failure(ExitCode::Usage, "error: " + std::to_string(missed) + " of " +
                                       std::to_string(tally.Total()) +
                                       " printers could not be compared");
  }
  if (tally.drifted > 0) {
    throw Failure(ExitCode::Differ, "");
  }
}

void Run(const FleetOptions& options, const fleet::Operation& operation,
         std::vector<fleet::Printer> printers) {
  const size_t jobs = JobsToRun(options, printers.size());
  std::optional<Backups> backups;
  if (operation.kind == fleet::Operation::Kind::Backup) backups = BackupsOf(options, printers);
  std::string reason;
  auto report = fleet::ReportOutput::Open(options.report, &reason);
  if (!report) throw ReportFailure(options.report, reason);
  RunState state(options, operation, std::move(report), !options.noProgress && ErrorIsTerminal());
  const fleet::FleetRun::Work work = [&operation, &state, &backups](const fleet::Printer& p) {
    PrinterResult result = fleet::RunPrinterJob(operation, p, {}, &state.stopping);
    if (backups) KeepBackup(*backups, result);
    return result;
  };
  const size_t total = printers.size();
  const size_t limit = FailureLimit(options.maxFail, total);
  const std::string limitWords = "not run: " + std::to_string(limit) + " of " +
                                 std::to_string(total) + " printers failed (--max-fail " +
                                 Percent(options.maxFail) + ")";
  size_t threads = 0;
  // The canaries first, alone; the first that fails stops the run.
  if (options.canary > 0 && options.canary < printers.size()) {
    std::vector<fleet::Printer> rest(printers.begin() + static_cast<long>(options.canary),
                                     printers.end());
    printers.resize(options.canary);
    fleet::FleetRun canaries(std::move(printers), std::min(jobs, options.canary), work);
    canaries.StopAfterFailures(1, "not run: a canary printer failed");
    Drive(canaries, state);
    threads = canaries.Threads();
    const fleet::RunCounts counts = canaries.Counts();
    printers = std::move(rest);
    if (counts.failed > 0 || state.signal != 0) {
      state.Write(NotRunAfter(std::move(printers), state.signal != 0
                                                       ? "not run: the run was interrupted"
                                                       : "not run: a canary printer failed"));
      printers.clear();
    }
  }
  if (!printers.empty()) {
    fleet::FleetRun run(std::move(printers), jobs, work);
    if (limit != 0) run.StopAfterFailures(limit, limitWords);
    Drive(run, state);
    threads = std::max(threads, run.Threads());
  }
  PrintSummary(state.summary, SecondsSince(state.start), threads, options.report);
  if (state.report->Failed()) throw ReportFailure(options.report, state.report->Reason());
  if (operation.kind == fleet::Operation::Kind::Diff) {
    CheckDrift(state.summary.Totals(), state.signal);
  } else {
    CheckTally(state.summary.Totals(), state.signal);
  }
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
  if (options.guards.includeProtected && kind == fleet::Operation::Kind::Apply) {
    std::fprintf(stderr,
                 "warning: --include-protected: protected keys may change; a printer given a "
                 "new network address is reached at that address from then on (change the "
                 "inventory to it)\n");
  }
  Run(options, operation, std::move(printers));
}

}  // namespace palvex::cli
