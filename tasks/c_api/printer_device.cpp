// The device information through palvex/printer.h: read whole, values by key path, and
// changes written.
#include <string>
#include <vector>

#include "printer_handle.h"
#include "tasks/device_tasks.h"

using palvex::printer::BadArgument;
using palvex::printer::HandOut;
using palvex::printer::RunOn;
using palvex::tasks::Outcome;
using palvex::tasks::Session;

namespace {

// The `count` texts of `texts`, or the failure of `call` when one is null (or, for keys,
// empty).
Outcome Texts(const char* call, const char* what, const char* const* texts, size_t count, bool keys,
              std::vector<std::string>* out) {
  // A null array is refused before the count is looked at, so a null list with a count of 0 gets
  // this message.
  if (!texts) return BadArgument(call, std::string("the ") + what);
  // An empty list is a failure too. BadArgument adds " is missing", which makes the detail "every
  // one of the keys is missing".
  if (count == 0) return BadArgument(call, std::string("every one of the ") + what);
  for (size_t i = 0; i < count; ++i) {
    // The null test has to come before the first character is read. Only keys must be non-empty;
    // an empty value passes, so a setting can be written as an empty string.
    if (!texts[i] || (keys && !*texts[i])) {
      return BadArgument(call, std::string(what) + " number " + std::to_string(i));
    }
    out->emplace_back(texts[i]);
  }
  return {};
}

}  // namespace

extern "C" {

int32_t palvex_printer_info(PalvexPrinter* printer, int32_t extended, char** json,
                            PalvexPrinterError* error) {
  // Cleared before RunOn, so the caller finds null after a failure, even when the printer itself
  // is null.
  if (json) *json = nullptr;
  return RunOn(printer, "palvex_printer_info", error, [&](Session& session) {
    if (!json) return BadArgument("palvex_printer_info", "the output");
    std::string text;
    Outcome outcome = palvex::tasks::ReadDeviceInfo(session, &text, extended != 0);
    // HandOut may throw; Guarded turns that into a failure code, and `*json` is still null then.
    if (outcome.Ok()) *json = HandOut(text);
    return outcome;
  });
}

int32_t palvex_printer_get(PalvexPrinter* printer, const char* const* keys, size_t count,
                           char** json, PalvexPrinterError* error) {
  if (json) *json = nullptr;
  return RunOn(printer, "palvex_printer_get", error, [&](Session& session) {
    if (!json) return BadArgument("palvex_printer_get", "the output");
    std::vector<std::string> paths;
    Outcome given = Texts("palvex_printer_get", "keys", keys, count, true, &paths);
    if (!given.Ok()) return given;
    std::vector<palvex::tasks::Value> values;
    Outcome outcome = palvex::tasks::GetValues(session, paths, &values);
    if (!outcome.Ok()) return outcome;
    // The array is joined by hand: a length above 1 means a value already follows the "[". A
    // string a and a number 5 give ["a",5].
    std::string text = "[";
    for (const palvex::tasks::Value& value : values) {
      if (text.size() > 1) text += ",";
      text += value.Json();
    }
    *json = HandOut(text + "]");
    return outcome;
  });
}

int32_t palvex_printer_set(PalvexPrinter* printer, const char* const* keys,
                           const char* const* values, size_t count, PalvexPrinterError* error) {
  return RunOn(printer, "palvex_printer_set", error, [&](Session& session) {
    std::vector<std::string> paths;
    std::vector<std::string> texts;
    Outcome given = Texts("palvex_printer_set", "keys", keys, count, true, &paths);
    // Values are looked at only once the keys have passed, so a bad key is reported first.
    if (given.Ok()) given = Texts("palvex_printer_set", "values", values, count, false, &texts);
    if (!given.Ok()) return given;
    palvex::tasks::Changes changes;
    // Both lists hold exactly `count` texts here. Order and repeated keys are kept as given.
    for (size_t i = 0; i < count; ++i) changes.emplace_back(paths[i], texts[i]);
    return palvex::tasks::WriteChanges(session, changes);
  });
}

}  // extern "C"
