/*
 * Runs one operation on one printer and turns the task's outcome into a report record.
 * RunPrinterJob opens a session, from the given factory or the default one, and hands it to
 * RunTask, which picks the task by the operation's kind and writes what it found straight into the
 * record. The outcome that comes back is then mapped to a status, words and a step. An expected
 * identity is checked by a load made first or handed to the backup and settings tasks.
 */
#include "cli/fleet/printer_job.h"

#include <chrono>
#include <string>

#include "palvex/version.h"
#include "tasks/utc_time.h"
#include "tasks/backup_task.h"
#include "tasks/block_tasks.h"
#include "tasks/connect_retries.h"
#include "tasks/device_tasks.h"
#include "tasks/json_text.h"

namespace palvex::fleet {
namespace {

// An object of each key path and its value, in the order asked for.
std::string ValuesText(const std::vector<tasks::Value>& values) {
  std::string text = "{";
  for (const tasks::Value& value : values) {
    if (text.size() > 1) text += ",";
    text += tasks::JsonString(value.key) + ":" + value.Json();
  }
  return text + "}";
}

// Loads the device information and checks the identity the inventory expects there.
tasks::Outcome CheckedLoad(tasks::Session& session, const Operation& operation,
                           const Printer& printer, std::string* json) {
  // A failed load returns before the comparison. On a mismatch `*json` still holds the loaded
  // text, so the caller can report the identity found.
  tasks::Outcome outcome = tasks::ReadDeviceInfo(session, json);
  if (!outcome.Ok()) return outcome;
  return tasks::CheckIdentity(*json, operation.identityKey, printer.identity);
}

tasks::Outcome RunBackup(const Operation& operation, const Printer& printer,
                         tasks::Session& session, PrinterResult* out) {
  tasks::Backup backup;
  tasks::Outcome outcome =
      tasks::TakeBackup(session, {operation.identityKey, printer.identity}, &backup);
  // Copied before the outcome is tested, so that a failed backup still reports whatever identity
  // was read.
  out->identity = backup.identity;
  if (!outcome.Ok()) return outcome;
  backup.port = printer.uri;  // as the inventory has it, without the connect retries added
  backup.created = tasks::UtcNow();
  backup.version = PALVEX_VERSION_STRING;
  out->backup = tasks::BackupJson(backup);
  return outcome;
}

tasks::Outcome RunSettings(const Operation& operation, const Printer& printer,
                           tasks::Session& session, PrinterResult* out) {
  // A copy, because the operation's settings are const and shared, while the expected identity
  // differs from printer to printer. `settings` must be set for Apply and Diff.
  tasks::ApplyRequest request = *operation.settings;
  request.expectedIdentity = printer.identity;
  const bool compare = operation.kind == Operation::Kind::Diff;
  // Diff is Apply in check mode, so it compares without writing; the kind is kept apart to label
  // the keys as Compared.
  if (compare) request.check = true;
  const tasks::ApplyReport report = tasks::Apply(session, request);
  out->identity = report.identity;
  out->keysKind = compare         ? PrinterResult::Keys::Compared
                  : request.check ? PrinterResult::Keys::Checked
                                  : PrinterResult::Keys::Applied;
  out->keys = report.keys;
  out->changed = report.changed;
  if (request.check) {
    // In a check the flag is worked out from the keys instead: one WouldChange among them is
    // enough to set it.
    out->changed = false;
    for (const tasks::KeyOutcome& key : report.keys) {
      if (key.state == tasks::KeyState::WouldChange) out->changed = true;
    }
  }
  return report.outcome;
}

// The operation's task on an open session; what it found into `*out`.
tasks::Outcome RunTask(const Operation& operation, const Printer& printer, tasks::Session& session,
                       PrinterResult* out) {
  using Kind = Operation::Kind;
  const tasks::BlockName block{operation.name1, operation.name2};
  // Status runs without the check even when the inventory gives an identity.
  const bool checked = !printer.identity.empty() && operation.kind != Kind::Status;
  std::string json;
  // Backup, Apply and Diff get the expected identity in their own request, so a check here would
  // only load the information twice.
  if (checked && operation.kind != Kind::Backup && operation.kind != Kind::Apply &&
      operation.kind != Kind::Diff) {
    tasks::Outcome outcome = CheckedLoad(session, operation, printer, &json);
    out->identity = tasks::IdentityOf(json, operation.identityKey);
    if (!outcome.Ok()) return outcome;
  }
  switch (operation.kind) {
    case Kind::Info: {
      // With an expected identity the check above has already filled `json`, so no second load is
      // made.
      tasks::Outcome outcome = checked ? tasks::Outcome{} : tasks::ReadDeviceInfo(session, &json);
      // Written as every JSON string of the report: members sorted, picojson's escaping.
      if (outcome.Ok()) out->values = tasks::FormatJson(json, false);
      return outcome;
    }
    case Kind::Get: {
      std::vector<tasks::Value> read;
      tasks::Outcome outcome = tasks::GetValues(session, operation.keys, &read);
      if (outcome.Ok()) out->values = ValuesText(read);
      return outcome;
    }
    case Kind::Set: return tasks::WriteChanges(session, operation.changes);
    case Kind::BlockPut:
      return tasks::StoreBlock(session, block, *operation.data, operation.putTimeoutMs);
    case Kind::BlockDelete: return tasks::DeleteBlock(session, block);
    case Kind::Status: {
      tasks::StatusOptions options;
      options.timeoutMs = operation.statusTimeoutMs;
      tasks::PrinterStatus status;
      tasks::Outcome outcome = tasks::ReadStatus(session, options, &status);
      if (outcome.Ok()) {
        out->values = std::string("{\"state\":") +
                      tasks::JsonString(tasks::ReadinessName(status.readiness)) +
                      ",\"statusByte\":" + std::to_string(*status.statusByte) + "}";
      }
      return outcome;
    }
    case Kind::Backup: return RunBackup(operation, printer, session, out);
    case Kind::Apply:
    case Kind::Diff: return RunSettings(operation, printer, session, out);
  }
  return {};
}

}  // namespace

std::string Operation::Name() const {
  switch (kind) {
    case Kind::Info: return "info";
    case Kind::Get: return "get";
    case Kind::Set: return "set";
    case Kind::BlockPut: return "block put";
    case Kind::BlockDelete: return "block delete";
    case Kind::Status: return "status";
    case Kind::Backup: return "backup";
    case Kind::Apply: return "apply";
    case Kind::Diff: return "diff";
  }
  return "info";
}

std::string ReportStep(const tasks::Outcome& outcome) {
  if (outcome.at == tasks::FailedAt::Address || outcome.at == tasks::FailedAt::PortOpen) {
    return "opening the port";
  }
  if ((outcome.call == "GetValue" || outcome.call == "SetValue") && !outcome.target.empty()) {
    return outcome.call + " " + outcome.target;
  }
  return outcome.call;
}

PrinterResult RunPrinterJob(const Operation& operation, const Printer& printer,
                            const SessionFactory& sessions, const std::atomic<bool>* stop) {
  const auto start = std::chrono::steady_clock::now();
  PrinterResult out;
  out.printer = printer;
  tasks::SessionOptions options;
  options.port = tasks::WithConnectRetries(printer.uri, kFleetConnectRetries);
  options.modeSwitch = operation.modeSwitch;
  options.stop = stop;
  tasks::Outcome outcome;
  {
    // Ended (engine, then port) before the time is taken.
    auto session = sessions ? sessions(options, &outcome) : tasks::Session::Open(options, &outcome);
    // Without a session, `outcome` is what the factory left there as the reason, and it goes
    // through the same mapping below as a failed task's.
    if (session) outcome = RunTask(operation, printer, *session, &out);
  }
  // Interrupted and Mismatch are told apart by where the task failed; any other place, Address and
  // PortOpen included, gives Failed.
  out.outcome = outcome.Ok()                                 ? Outcome::Ok
                : outcome.at == tasks::FailedAt::Interrupted ? Outcome::Interrupted
                : outcome.at == tasks::FailedAt::Identity    ? Outcome::Mismatch
                                                             : Outcome::Failed;
  out.result = outcome.result;
  out.words = out.outcome == Outcome::Mismatch ? "identity mismatch" : outcome.Words();
  out.modeOut = outcome.modeOut;
  // A failure carries no values and no backup text, so a partial result cannot pass for a whole
  // one. Identity, keys and the changed flag stay, since they tell what was found before the
  // failure.
  if (!outcome.Ok()) {
    out.step = out.outcome == Outcome::Mismatch ? "checking the identity" : ReportStep(outcome);
    out.detail = outcome.detail;
    out.values.clear();
    out.backup.clear();
  }
  // Covers opening the session, the task and ending the session. The clock is steady, so a change
  // of the system time does not distort it.
  out.ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
  return out;
}

}  // namespace palvex::fleet
