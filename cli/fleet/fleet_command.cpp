// fleet: one operation on every printer of an inventory, many at a time, with progress
// on a terminal, a report line per printer and a summary.
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/fleet/fleet_run.h"
#include "cli/fleet/inventory.h"
#include "cli/fleet/printer_job.h"
#include "cli/fleet/progress_text.h"
#include "cli/fleet/report_line.h"
#include "cli/support/failure.h"
#include "cli/support/file_bytes.h"
#include "cli/support/open_file_limit.h"
#include "tasks/changes.h"

namespace palvex::cli {
namespace {

using fleet::Outcome;
using fleet::PrinterResult;

// The work is mostly waiting on printers, so many more printers than processors are
// served at once by default.
constexpr size_t kJobsPerProcessor = 8;
constexpr size_t kFewestDefaultJobs = 8;
constexpr size_t kMostDefaultJobs = 256;
// Descriptors besides one per printer at work: standard streams, report, files read.
constexpr size_t kSpareFiles = 32;
constexpr int kInterruptedExit = 130;  // as a shell reports a program ended by SIGINT
constexpr size_t kFailuresListed = 10;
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
    throw Failure(ExitCode::Usage, "error: " + path + " has " + std::to_string(problems.size()) +
                                       (problems.size() == 1 ? " problem" : " problems") +
                                       "; no printer was run");
  }
  return printers;
}

// Where the report lines go: standard output or a file of their own.
class ReportOutput {
 public:
  explicit ReportOutput(const std::string& path) : path(path) {
    if (path == "-") {
      file = stdout;
      return;
    }
    file = std::fopen(path.c_str(), "w");
    if (file == nullptr) throw Failure(ExitCode::File, "error: cannot write the report " + path);
  }
  ~ReportOutput() {
    if (file != nullptr && file != stdout) std::fclose(file);
  }
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  void Write(const PrinterResult& result) {
    const std::string line = fleet::ReportLine(result) + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
  }
  void Flush() { std::fflush(file); }
  bool Failed() const { return std::ferror(file) != 0; }
  const std::string& Path() const { return path; }

 private:
  std::string path;
  std::FILE* file = nullptr;
};

// The progress line on stderr, when it is a terminal.
class ProgressShown {
 public:
  explicit ProgressShown(bool shown) : shown(shown) {}
  void Draw(const fleet::RunCounts& counts, double seconds) {
    if (!shown) return;
    winsize size{};
    const size_t width =
        ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
    std::fprintf(stderr, "\r%s\x1b[K", fleet::ProgressLine(counts, seconds, width).c_str());
    std::fflush(stderr);
    drawn = true;
  }
  void Clear() {
    if (!drawn) return;
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
    drawn = false;
  }

 private:
  bool shown;
  bool drawn = false;
};

// The outcome of the whole run, told on stderr; the failures named.
class Summary {
 public:
  void Count(const PrinterResult& result) {
    switch (result.outcome) {
      case Outcome::Ok:
        ++tally.ok;
        break;
      case Outcome::Failed:
        ++tally.failed;
        if (failures.size() < kFailuresListed) failures.push_back(result);
        break;
      case Outcome::NotRun:
        ++tally.notRun;
        break;
      case Outcome::Interrupted:
        ++tally.interrupted;
        break;
    }
  }
  void Print(double seconds, size_t jobs, const std::string& report) const {
    std::fprintf(stderr, "%s\n", fleet::SummaryLine(tally, seconds, jobs).c_str());
    for (const PrinterResult& failure : failures) {
      std::string line = "  failed: " + failure.printer.name;
      if (failure.printer.name != failure.printer.uri) line += " (" + failure.printer.uri + ")";
      line += ": error " + std::to_string(failure.result) + ": " + failure.words;
      if (!failure.step.empty()) line += ", in " + failure.step;
      if (!failure.detail.empty()) line += ": " + failure.detail;
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (tally.failed > failures.size()) {
      std::fprintf(stderr, "  ... and %zu more failed; see the report%s\n",
                   tally.failed - failures.size(), report == "-" ? "" : (" " + report).c_str());
    }
  }
  const fleet::Tally& Totals() const { return tally; }

 private:
  fleet::Tally tally;
  std::vector<PrinterResult> failures;
};

// Ctrl-C and SIGTERM, taken by the main thread when it looks: blocked here before any
// worker starts (the workers inherit the mask), so that no worker is interrupted.
class EndSignals {
 public:
  EndSignals() {
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &before);
  }
  ~EndSignals() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  /// How many ending signals came since the last look.
  int Take() {
    int count = 0;
    const timespec now{0, 0};
    while (sigtimedwait(&set, nullptr, &now) > 0) ++count;
    return count;
  }

 private:
  sigset_t set;
  sigset_t before;
};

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

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Run(const FleetOptions& options, const fleet::Operation& operation,
         std::vector<fleet::Printer> printers) {
  const size_t jobs = JobsToRun(options, printers.size());
  ReportOutput report(options.report);
  ProgressShown progress(!options.noProgress && isatty(STDERR_FILENO) != 0);
  Summary summary;
  EndSignals signals;

  const auto start = std::chrono::steady_clock::now();
  fleet::FleetRun run(std::move(printers), jobs, [&operation](const fleet::Printer& printer) {
    return fleet::RunPrinterJob(operation, printer);
  });
  auto write = [&](const std::vector<PrinterResult>& results) {
    if (results.empty()) return;
    progress.Clear();
    for (const PrinterResult& result : results) {
      report.Write(result);
      summary.Count(result);
    }
    report.Flush();
  };

  run.Start();
  int ends = 0;
  while (!run.Finished()) {
    write(run.TakeResults(kRefresh));
    const int came = signals.Take();
    if (came > 0 && ends == 0) {
      run.RequestStop();
      progress.Clear();
      std::fprintf(
          stderr,
          "stopping: the printers at work finish, no more start (Ctrl-C again ends at once)\n");
    }
    ends += came;
    if (ends > 1) {
      // Ended at once: the printers at work are reported as interrupted, their state
      // unknown; the workers are left where they are.
      write(run.Abandon());
      summary.Print(SecondsSince(start), run.Threads(), report.Path());
      std::fprintf(stderr, "ended at once: printers at work were interrupted\n");
      std::fflush(stderr);
      std::_Exit(kInterruptedExit);
    }
    progress.Draw(run.Counts(), SecondsSince(start));
  }
  write(run.TakeResults(std::chrono::milliseconds(0)));
  write(run.NotStarted());
  progress.Clear();
  summary.Print(SecondsSince(start), run.Threads(), report.Path());
  if (report.Failed())
    throw Failure(ExitCode::File, "error: cannot write the report " + report.Path());

  const fleet::Tally& tally = summary.Totals();
  if (tally.notRun > 0) {
    throw Failure(static_cast<ExitCode>(kInterruptedExit),
                  "interrupted: " + std::to_string(tally.notRun) +
                      " printers not run; --retry with the report runs them");
  }
  if (tally.failed > 0) {
    throw Failure(ExitCode::PrinterFailure, "error: " + std::to_string(tally.failed) + " of " +
                                                std::to_string(tally.Total()) + " printers failed");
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
    auto data = std::make_shared<const Bytes>(ReadFileBytes(options.blockFile));
    if (data->empty()) {
      throw UsageFailure(options.blockFile + " is empty; a block holds at least one byte");
    }
    operation.data = std::move(data);
  }
  Run(options, operation, std::move(printers));
}

}  // namespace palvex::cli
