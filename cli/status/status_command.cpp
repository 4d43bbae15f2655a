// status, watch: the printer's readiness from its status answer, once or watched for
// changes. Each look opens the port, reads the status and closes the port again, so that a
// watch holds the printer's connection only while it looks.
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/status/change_watch.h"
#include "cli/status/status_reading.h"
#include "cli/support/end_signals.h"
#include "cli/support/failure.h"
#include "cli/support/outcome_failure.h"
#include "cli/support/standard_output.h"
#include "tasks/utc_time.h"

namespace palvex::cli {
namespace {

status::Reading Look(const GlobalOptions& global, const StatusOptions& options) {
  tasks::SessionOptions session;
  session.port = global.port;
  session.trace = global.trace;
  tasks::StatusOptions status;
  status.timeoutMs = options.timeoutMs;
  return status::ReadPrinter(session, status);
}

// The exit code of a reading: 0 ready, 6 and 7 the named faults; when unknown, that of
// where it failed (2 an address of no known form, 3 the port did not open, 1 the printer
// gave no status).
ExitCode ExitCodeOfReading(const status::Reading& reading) {
  switch (reading.readiness) {
    case tasks::Readiness::Ready: return ExitCode::Ok;
    case tasks::Readiness::PaperNearEnd: return ExitCode::PaperNearEnd;
    case tasks::Readiness::PaperOut: return ExitCode::PaperOut;
    case tasks::Readiness::Unknown: break;
  }
  return ExitCodeOf(reading.failedAt);
}

}  // namespace

void RunStatus(const GlobalOptions& global, const StatusOptions& options) {
  const status::Reading reading = Look(global, options);
  const bool known = reading.readiness != tasks::Readiness::Unknown;
  if (options.json) {
    WriteOut(status::ReadingJson(reading) + "\n");
  } else {
    WriteOut(std::string(known ? status::ReadingText(reading) : "unknown") + "\n");
  }
  const ExitCode code = ExitCodeOfReading(reading);
  if (code != ExitCode::Ok) throw Failure(code, known ? "" : reading.why);
}

void RunWatch(const GlobalOptions& global, const WatchOptions& options) {
  if (!(options.intervalS >= 0.1 && options.intervalS <= 86400)) {
    throw UsageFailure("--interval: from 0.1 to 86400 seconds");
  }
  // Blocked before anything else, so that Ctrl-C ends the watch between looks.
  EndSignals signals({SIGINT, SIGTERM});
  status::WatchHooks hooks;
  hooks.read = [&] {
    status::Reading reading = Look(global, options.status);
    // An address of no known form, or a trace that cannot be written, will not pass.
    const tasks::FailedAt at = reading.failedAt;
    if (at == tasks::FailedAt::Address || at == tasks::FailedAt::LocalFile) {
      throw Failure(ExitCodeOf(at), reading.why);
    }
    return reading;
  };
  hooks.wait = [&](uint32_t ms) { return signals.WaitMs(ms) == 0; };
  hooks.time = [] { return tasks::UtcNow(); };
  hooks.print = [](const std::string& line) { WriteOut(line + "\n"); };
  const auto intervalMs = static_cast<uint32_t>(std::lround(options.intervalS * 1000));
  status::RunWatch(intervalMs, options.status.json, hooks);
}

}  // namespace palvex::cli
