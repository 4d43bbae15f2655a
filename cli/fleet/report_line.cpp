/*
 * Writes a printer's result as one JSON object on one line, and reads such lines back into the
 * printers to run again. Writing builds the text by hand through Add, with texts escaped by
 * JsonString, so members keep the order of the calls. Reading parses each line with picojson and
 * takes just the members a retry needs. The member names and OutcomeName's word for Ok tie both
 * directions together and have to change together.
 */
#include "cli/fleet/report_line.h"

#include <picojson.h>

#include "tasks/json_text.h"

namespace palvex::fleet {
namespace {

using tasks::JsonString;
using tasks::ValidUtf8;

// A member of the line: `"key":value`, after a comma unless it is the first.
void Add(std::string& line, const char* key, const std::string& json) {
  // Size 1 means that the object holds just its "{": adding ms with 171 gives {"ms":171 and the
  // next member then starts with a comma. The caller writes both braces; key is not escaped, and
  // json must already be JSON text.
  line += line.size() == 1 ? "\"" : ",\"";
  line += key;
  line += "\":";
  line += json;
}

// A key's outcome as apply --json gives it: {"key":..,"outcome":..,"before":..,"after":..},
// "before" absent for a key the printer did not have.
std::string KeyJson(const tasks::KeyOutcome& key) {
  std::string json = "{";
  Add(json, "key", JsonString(key.key));
  Add(json, "outcome", JsonString(tasks::KeyStateName(key.state)));
  picojson::value before;
  // The old value is kept as JSON text. Parsing it and writing it again makes it compact, so it
  // brings no line break into the report line; a text that does not parse is left out like an
  // empty one.
  if (!key.before.empty() && picojson::parse(before, key.before).empty()) {
    Add(json, "before", ValidUtf8(before.serialize()));
  }
  Add(json, "after", JsonString(key.wanted));
  return json + "}";
}

// What apply and diff add: "changed" or "drifted", and the keys (for diff those that
// differ from the profile, for apply every wanted key).
void AddKeys(std::string& line, const PrinterResult& result) {
  const bool compared = result.keysKind == PrinterResult::Keys::Compared;
  Add(line, compared ? "drifted" : "changed", result.changed ? "true" : "false");
  std::string keys = "[";
  for (const tasks::KeyOutcome& key : result.keys) {
    const bool differs =
        key.state == tasks::KeyState::WouldChange || key.state == tasks::KeyState::Protected;
    if (compared && !differs) continue;
    // keys starts as "[", so a size above 1 means that an entry is there and a comma is due.
    keys += (keys.size() > 1 ? "," : "") + KeyJson(key);
  }
  Add(line, "keys", keys + "]");
}

}  // namespace

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok: return "ok";
    case Outcome::Failed: return "failed";
    case Outcome::NotRun: return "not-run";
    case Outcome::Interrupted: return "interrupted";
    case Outcome::Mismatch: return "mismatch";
  }
  // Reached only by a value outside the enumerators; written as "failed", such a printer is picked
  // up again by PrintersToRetry.
  return "failed";
}

std::string ReportLine(const PrinterResult& result) {
  // Printers not run or interrupted get null, so that a reader does not take a number for their
  // result code.
  const bool ran = result.outcome == Outcome::Ok || result.outcome == Outcome::Failed ||
                   result.outcome == Outcome::Mismatch;
  std::string line = "{";
  Add(line, "name", JsonString(result.printer.name));
  Add(line, "uri", JsonString(result.printer.uri));
  Add(line, "status", JsonString(OutcomeName(result.outcome)));
  Add(line, "result", ran ? std::to_string(result.result) : "null");
  Add(line, "words", JsonString(result.words));
  if (result.outcome != Outcome::Ok && !result.step.empty())
    Add(line, "step", JsonString(result.step));
  if (result.outcome != Outcome::Ok && !result.detail.empty())
    Add(line, "detail", JsonString(result.detail));
  if (result.LeftInSettingMode()) {
    std::string left = "{";
    Add(left, "result", std::to_string(result.modeOut));
    Add(left, "name", JsonString(palvex_result_name(result.modeOut)));
    Add(left, "words", JsonString(palvex_result_text(result.modeOut)));
    Add(line, "leftInSettingMode", left + "}");
  }
  Add(line, "ms", std::to_string(result.ms));
  if (!result.values.empty()) {
    // Embedded as it is when it is JSON (with bytes that are not UTF-8 replaced), else as
    // a text, so that the line stays valid.
    picojson::value values;
    // JSON may have line breaks between its tokens, which would split the report line in two if
    // embedded as they are; such a text goes in as an escaped string instead.
    const bool json = picojson::parse(values, result.values).empty() &&
                      result.values.find('\n') == std::string::npos;
    Add(line, "values", json ? ValidUtf8(result.values) : JsonString(result.values));
  }
  if (!result.printer.identity.empty()) Add(line, "serial", JsonString(result.printer.identity));
  if (!result.identity.empty()) Add(line, "identity", JsonString(result.identity));
  if (!result.file.empty()) Add(line, "file", JsonString(result.file));
  if (result.keysKind != PrinterResult::Keys::None && result.outcome != Outcome::Mismatch) {
    AddKeys(line, result);
  }
  line += "}";
  return line;
}

std::vector<Printer> PrintersToRetry(const std::string& report,
                                     std::vector<LineProblem>* problems) {
  std::vector<Printer> printers;
  size_t begin = 0;
  // number goes up for blank and bad lines too, so a problem names the line's real place. For
  // "a\nb" begin goes 0, 2, 4 and the loop ends, as 4 is past the size of 3.
  for (size_t number = 1; begin < report.size(); ++number) {
    size_t end = report.find('\n', begin);
    if (end == std::string::npos) end = report.size();
    std::string text = report.substr(begin, end - begin);
    begin = end + 1;
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    picojson::value value;
    const std::string error = picojson::parse(value, text);
    if (!error.empty() || !value.is<picojson::object>()) {
      problems->push_back({number, "no JSON object"});
      continue;
    }
    const picojson::object& member = value.get<picojson::object>();
    // Null stands both for a missing member and for one that is no string; the pointer leads into
    // value, so it holds for this line only.
    auto text_of = [&member](const char* key) -> const std::string* {
      const auto found = member.find(key);
      if (found == member.end() || !found->second.is<std::string>()) return nullptr;
      return &found->second.get<std::string>();
    };
    const std::string* uri = text_of("uri");
    const std::string* name = text_of("name");
    const std::string* status = text_of("status");
    if (uri == nullptr || name == nullptr || status == nullptr || uri->empty()) {
      problems->push_back({number, "a report line has the texts \"uri\", \"name\" and \"status\""});
      continue;
    }
    const bool left = member.count("leftInSettingMode") != 0;
    // The identity the inventory expected goes with the printer into the retry.
    const std::string* serial = text_of("serial");
    // A status word unknown here counts as not ok too, so its printer is run again.
    if (*status != OutcomeName(Outcome::Ok) || left) {
      printers.push_back({*uri, *name, number, serial != nullptr ? *serial : ""});
    }
  }
  CheckDistinct(printers, problems);
  return printers;
}

}  // namespace palvex::fleet
