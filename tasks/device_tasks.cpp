/*
 * Reads and writes the device information through the engine's documents. A read loads the device
 * document from the printer and then takes the whole text or single values from it; a write fills
 * the change document and sends it inside the setting mode. The documents belong to the session's
 * engine and outlast a task, so a write can reuse an earlier load and has to clear old changes
 * first. What a load learned about leaving the setting mode is copied into the outcomes of the
 * read tasks.
 */
#include "tasks/device_tasks.h"

#include <cstdint>

#include "palvex/json_parser.h"
#include "tasks/json_text.h"
#include "tasks/length.h"
#include "tasks/setting_mode.h"

namespace palvex::tasks {
namespace {

// Load, then a confirmation that the printer left the setting mode, whatever Load came to.
Outcome LoadDevice(Session& session, bool extended, const std::string& doing) {
  const uint8_t form = extended ? 1 : 0;
  Outcome loaded =
      Outcome::OfCall(session.Call("Load", [form](IPalvex* engine) { return Load(engine, form); }),
                      "Load", doing);
  ConfirmModeLeft(session, &loaded);
  return loaded;
}

Outcome DeviceText(Session& session, std::string* json) {
  const std::string doing = "reading the device document";
  IJSONParser* document = nullptr;
  Outcome fetched =
      Outcome::OfCall(GetJOSNParser(session.Engine(), PALVEX_DOCUMENT_DEVICE, &document),
                      "GetJOSNParser", doing);
  if (!fetched.Ok()) return fetched;
  return DocumentText(document, doing, json);
}

// The value at `key`: a string through GetValue, anything else as the JSON found there.
Outcome ValueAt(Session& session, const std::string& key, Value* value) {
  const std::string doing = "reading " + key;
  // Checked before the cast below, so the 32-bit length is exact.
  if (!FitsLength(key.size())) return TooLong("GetValue", doing, "the key path");
  const uint32_t keyLength = static_cast<uint32_t>(key.size());
  IPalvex* engine = session.Engine();
  uint32_t length = 0;
  const int32_t result = GetValueLength(engine, key.data(), keyLength, &length);
  value->key = key;
  // This code alone does not tell a wrong key from a value that is no string. The document is
  // searched to decide: a hit is returned as JSON, and a miss falls through to the original error.
  if (result == PALVEX_ERROR_INVALID_ARGUMENT) {
    // Not a string: an object, an array, a number, ...
    std::string document;
    if (DeviceText(session, &document).Ok()) {
      if (auto json = JsonAt(document, key)) {
        value->isString = false;
        value->text = *json;
        return {};
      }
    }
  }
  // Also reached when the search above found nothing; `result` still holds the code of the length
  // query.
  if (result != PALVEX_SUCCESS) return Outcome::OfCall(result, "GetValue", doing, key);
  // Adding 1 to this length would wrap to 0 and leave an empty buffer.
  if (length == UINT32_MAX) return TooLong("GetValue", doing, "the value");
  // One zero byte more than the value needs: a length of 5 gives a buffer of 6, and GetValue is
  // told 6.
  std::vector<char> buffer(length + 1u, '\0');
  const int32_t read =
      GetValue(engine, key.data(), keyLength, buffer.data(), static_cast<uint32_t>(buffer.size()));
  if (read != PALVEX_SUCCESS) return Outcome::OfCall(read, "GetValue", doing, key);
  value->isString = true;
  // Assigned as a C string, so the text ends at the first zero byte.
  value->text = buffer.data();
  return {};
}

void ClearChanges(IPalvex* engine) {
  IJSONParser* changes = nullptr;
  // If the document cannot be fetched, nothing is cleared and no failure is reported.
  if (GetJOSNParser(engine, PALVEX_DOCUMENT_CHANGE, &changes) == PALVEX_SUCCESS) changes->Clear();
}

Outcome PutChange(IPalvex* engine, const Change& change) {
  const auto& [key, text] = change;
  const std::string doing = "putting " + key + " into the change document";
  if (!FitsLength(key.size())) return TooLong("SetValue", doing, "the key path");
  if (!FitsLength(text.size())) return TooLong("SetValue", doing, "the value");
  return Outcome::OfCall(SetValue(engine, key.data(), static_cast<uint32_t>(key.size()),
                                  text.data(), static_cast<uint32_t>(text.size()),
                                  PALVEX_DOCUMENT_CHANGE),
                         "SetValue", doing, key);
}

}  // namespace

// Text that is not a string is JSON already; quoting it would turn the number 5 into "5".
std::string Value::Json() const { return isString ? JsonString(text) : text; }

Outcome ReadDeviceInfo(Session& session, std::string* json, bool extended) {
  return RunTask(session, [&] {
    Outcome loaded = LoadDevice(session, extended, "loading the device information");
    if (!loaded.Ok()) return loaded;
    Outcome outcome = DeviceText(session, json);
    // DeviceText starts a fresh outcome, so the finding of the load has to be carried over or a
    // printer left in its setting mode would go unnoticed.
    outcome.modeOut = loaded.modeOut;
    return outcome;
  });
}

Outcome GetValues(Session& session, const std::vector<std::string>& keys,
                  std::vector<Value>* values) {
  return RunTask(session, [&] {
    Outcome loaded = LoadDevice(session, false, "loading the device information");
    if (!loaded.Ok()) return loaded;
    // Sized up front so that `read[i]` belongs to `keys[i]`; `*values` is replaced only after the
    // loop.
    std::vector<Value> read(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      Outcome outcome = ValueAt(session, keys[i], &read[i]);
      // Set before the test, so a failed read carries it as well.
      outcome.modeOut = loaded.modeOut;
      if (!outcome.Ok()) return outcome;
    }
    *values = std::move(read);
    // Successful at this point, and it holds the modeOut that the caller should see.
    return loaded;
  });
}

Outcome WriteChanges(Session& session, const Changes& changes) {
  return RunTask(session, [&] {
    IPalvex* engine = session.Engine();
    Outcome loaded;
    // A loaded engine is used as it is, without asking the printer again; `loaded` then keeps its
    // default values.
    if (!IsLoad(engine)) {
      loaded = LoadDevice(session, false, "loading the device information before writing");
      if (!loaded.Ok()) return loaded;
    }
    // Changes of an earlier write that failed half-way must not ride along.
    ClearChanges(engine);
    for (const Change& change : changes) {
      Outcome put = PutChange(engine, change);
      if (!put.Ok()) {
        // If the third of five changes is refused, the first two are dropped with it and nothing
        // is sent.
        ClearChanges(engine);
        put.modeOut = loaded.modeOut;
        return put;
      }
    }
    // Entered only once all changes are in the document, so a refused change does not switch the
    // printer's mode for a write.
    return InSettingMode(session, [&session] {
      // The change document is not emptied after the write; the next WriteChanges does that before
      // it puts its own changes.
      return Outcome::OfCall(session.Call("SetDeviceInfo",
                                          [](IPalvex* e) {
                                            return SetDeviceInfo(e, PALVEX_DOCUMENT_CHANGE);
                                          }),
                             "SetDeviceInfo", "writing the changes to the printer");
    });
  });
}

}  // namespace palvex::tasks
