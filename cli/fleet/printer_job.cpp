#include "cli/fleet/printer_job.h"

#include <chrono>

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

// The operation's task on an open session; what it read (JSON text) into `*values`.
tasks::Outcome RunTask(const Operation& operation, tasks::Session& session, std::string* values) {
  const tasks::BlockName block{operation.name1, operation.name2};
  switch (operation.kind) {
    case Operation::Kind::Info: {
      std::string json;
      tasks::Outcome outcome = tasks::ReadDeviceInfo(session, &json);
      // Written as every JSON string of the report: members sorted, picojson's escaping.
      if (outcome.Ok()) *values = tasks::FormatJson(json, false);
      return outcome;
    }
    case Operation::Kind::Get: {
      std::vector<tasks::Value> read;
      tasks::Outcome outcome = tasks::GetValues(session, operation.keys, &read);
      if (outcome.Ok()) *values = ValuesText(read);
      return outcome;
    }
    case Operation::Kind::Set: return tasks::WriteChanges(session, operation.changes);
    case Operation::Kind::BlockPut:
      return tasks::StoreBlock(session, block, *operation.data, operation.putTimeoutMs);
    case Operation::Kind::BlockDelete: return tasks::DeleteBlock(session, block);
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
  std::string values;
  {
    // Ended (engine, then port) before the time is taken.
    auto session = sessions ? sessions(options, &outcome) : tasks::Session::Open(options, &outcome);
    if (session) outcome = RunTask(operation, *session, &values);
  }
  out.outcome = outcome.Ok()                                 ? Outcome::Ok
                : outcome.at == tasks::FailedAt::Interrupted ? Outcome::Interrupted
                                                             : Outcome::Failed;
  out.result = outcome.result;
  out.words = outcome.Words();
  out.modeOut = outcome.modeOut;
  if (!outcome.Ok()) {
    out.step = ReportStep(outcome);
    out.detail = outcome.detail;
  } else {
    out.values = std::move(values);
  }
  out.ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
  return out;
}

}  // namespace palvex::fleet
