/*
 * Takes one look at a printer and turns the outcome into a flat record, then into a line of words
 * or a JSON object. ReadPrinter opens a session, reads the status and hands what came back to
 * ReadingOf, which settles the fields so that an Unknown readiness carries a result and a reason.
 * ReadingText and ReadingJson rely on that: the readiness alone decides whether they tell the
 * reason.
 */
#include "cli/status/status_reading.h"

#include <chrono>

#include "tasks/json_text.h"

namespace palvex::status {

Reading ReadingOf(const std::string& port, bool opened, const tasks::Outcome& outcome,
                  const tasks::PrinterStatus& status) {
  Reading reading;
  reading.port = port;
  reading.reachable = opened;
  reading.readiness = opened ? status.readiness : tasks::Readiness::Unknown;
  reading.statusByte = opened ? status.statusByte : std::nullopt;
  reading.ms = outcome.ms;
  // A port that did not open, a failed task and a success without a known readiness all end here.
  // The status byte is dropped even if one was read, and such a success is recorded as
  // PALVEX_ERROR_NO_DATA.
  if (!outcome.Ok() || reading.readiness == tasks::Readiness::Unknown) {
    reading.readiness = tasks::Readiness::Unknown;
    reading.statusByte.reset();
    reading.result = outcome.Ok() ? PALVEX_ERROR_NO_DATA : outcome.result;
    reading.failedAt = outcome.Ok() ? tasks::FailedAt::Library : outcome.at;
    reading.why = outcome.Line();
    if (!outcome.doing.empty()) reading.why += " while " + outcome.doing;
    if (!outcome.detail.empty()) reading.why += ": " + outcome.detail;
  }
  return reading;
}

Reading ReadPrinter(const tasks::SessionOptions& options, const tasks::StatusOptions& status,
                    const SessionMaker& sessions) {
  const auto start = std::chrono::steady_clock::now();
  tasks::Outcome outcome;
  tasks::PrinterStatus read;
  bool opened = false;
  {
    auto session = sessions ? sessions(options, &outcome) : tasks::Session::Open(options, &outcome);
    if (session) {
      opened = true;
      outcome = tasks::ReadStatus(*session, status, &read);
    }
  }
  Reading reading = ReadingOf(options.port, opened, outcome, read);
  // Replaces the task's own time, which ReadingOf took over, with that of the whole look; the
  // session's scope has ended, so closing counts too.
  reading.ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
  return reading;
}

std::string ReadingText(const Reading& reading) {
  if (reading.readiness != tasks::Readiness::Unknown) {
    return tasks::ReadinessWords(reading.readiness);
  }
  return std::string(reading.reachable ? "unknown: " : "unknown (unreachable): ") + reading.why;
}

std::string ReadingJson(const Reading& reading, const std::string& time) {
  std::string json = "{";
  if (!time.empty()) json += "\"time\":" + tasks::JsonString(time) + ",";
  json += "\"port\":" + tasks::JsonString(reading.port);
  json += ",\"state\":" + tasks::JsonString(tasks::ReadinessName(reading.readiness));
  json += std::string(",\"reachable\":") + (reading.reachable ? "true" : "false");
  // std::to_string widens the byte to int, so 0x12 is written as 18, not as a character.
  if (reading.statusByte) json += ",\"statusByte\":" + std::to_string(*reading.statusByte);
  if (reading.readiness == tasks::Readiness::Unknown) {
    json += ",\"result\":" + std::to_string(reading.result);
    json += ",\"resultName\":" + tasks::JsonString(palvex_result_name(reading.result));
    json += ",\"why\":" + tasks::JsonString(reading.why);
  }
  json += ",\"ms\":" + std::to_string(reading.ms) + "}";
  return json;
}

}  // namespace palvex::status
