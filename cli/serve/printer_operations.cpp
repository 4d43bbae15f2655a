/*
 * Turns each request of the page into library calls on one engine and stops at the first that
 * fails, naming that call in the outcome. Step does the translation from result code to outcome,
 * and DocumentText fetches an engine document as text. Writes and block operations pass through
 * InSettingMode, which brackets them with ModeIn and ModeOut; ReadDevice runs without it. The
 * change document lives in the engine between calls, so WriteChanges empties it before filling it.
 */
#include "cli/serve/printer_operations.h"

#include <functional>

#include "palvex/json_parser.h"

namespace palvex::serve {
namespace {

uint32_t Length(const std::string& text) { return static_cast<uint32_t>(text.size()); }

Outcome Step(int32_t result, const char* step, const std::string& doing) {
  if (result == PALVEX_SUCCESS) return {};
  return Outcome::Failed(result, step, doing + " (" + step + ")");
}

// The compact JSON text of an engine document into `outcome.json`.
Outcome DocumentText(IJSONParser* document, const std::string& doing) {
  Outcome outcome;
  uint32_t needed = 0;
  // The call without a buffer only asks for the size, so BUFFER_TOO_SMALL is the expected answer
  // here and `needed` then holds the bytes to allocate.
  int32_t result = document->Serialize(nullptr, 0, &needed);
  if (result == PALVEX_ERROR_NO_DATA) {
    outcome.json = "{}";
    return outcome;
  }
  if (result != PALVEX_ERROR_BUFFER_TOO_SMALL) return Step(result, "Serialize", doing);
  std::vector<uint8_t> text(needed);
  result = document->Serialize(text.data(), needed, &needed);
  if (result != PALVEX_SUCCESS) return Step(result, "Serialize", doing);
  // The second call sets `needed` again, and just that many bytes are taken as text.
  outcome.json.assign(text.begin(), text.begin() + needed);
  return outcome;
}

// Runs `body` inside the setting mode: enter first (a refusal skips `body`), leave
// afterwards whatever `body` came to. The body's failure is the one reported.
Outcome InSettingMode(IPalvex* engine, const OperationSettings& settings,
                      const std::function<Outcome()>& body) {
  // Without the switch, `body` runs in whatever mode the printer is in, which SwitchMode may have
  // set earlier.
  if (!settings.modeSwitch) return body();
  Outcome entered = Step(ModeIn(engine), "ModeIn", "entering the setting mode");
  if (!entered.Ok()) return entered;
  Outcome outcome = body();
  Outcome left = Step(ModeOut(engine), "ModeOut", "leaving the setting mode");
  // A failed leave replaces a successful outcome together with its data: a block that was read in
  // full is still reported as failed when ModeOut fails, and its bytes are dropped.
  return outcome.Ok() && !left.Ok() ? left : outcome;
}

void ClearChanges(IPalvex* engine) {
  IJSONParser* changes = nullptr;
  if (GetJOSNParser(engine, PALVEX_DOCUMENT_CHANGE, &changes) == PALVEX_SUCCESS) changes->Clear();
}

}  // namespace

Outcome ReadDevice(IPalvex* engine) {
  Outcome loaded = Step(Load(engine, 0), "Load", "loading the device information");
  if (!loaded.Ok()) return loaded;
  IJSONParser* document = nullptr;
  Outcome fetched = Step(GetJOSNParser(engine, PALVEX_DOCUMENT_DEVICE, &document), "GetJOSNParser",
                         "reading the device document");
  if (!fetched.Ok()) return fetched;
  return DocumentText(document, "reading the device document");
}

Outcome WriteChanges(IPalvex* engine, const Changes& changes, const OperationSettings& settings) {
  // Loads only when needed, whereas ReadDevice loads on each call to show fresh values.
  if (!IsLoad(engine)) {
    Outcome loaded = Step(Load(engine, 0), "Load", "loading the device information before writing");
    if (!loaded.Ok()) return loaded;
  }
  // Changes of an earlier write that failed half-way must not ride along.
  ClearChanges(engine);
  // Nothing is sent to the printer in this loop. With three changes of which the second is
  // refused, the first is cleared again and SetDeviceInfo is not reached.
  for (const auto& [key, value] : changes) {
    const int32_t result = SetValue(engine, key.data(), Length(key), value.data(), Length(value),
                                    PALVEX_DOCUMENT_CHANGE);
    if (result != PALVEX_SUCCESS) {
      ClearChanges(engine);
      return Outcome::Failed(result, "SetValue", "putting " + key + " into the change document (SetValue)");
    }
  }
  // The setting mode is entered only after every change was put, so a bad key costs no mode
  // switch.
  return InSettingMode(engine, settings, [engine] {
    return Step(SetDeviceInfo(engine, PALVEX_DOCUMENT_CHANGE), "SetDeviceInfo",
                "writing the changes to the printer");
  });
}

Outcome ReadBlockList(IPalvex* engine, const OperationSettings& settings) {
  return InSettingMode(engine, settings, [engine] {
    IJSONParser* info = nullptr;
    Outcome read = Step(GetBlockDataInfo(engine, &info), "GetBlockDataInfo", "reading the list of blocks");
    if (!read.Ok()) return read;
    return DocumentText(info, "reading the list of blocks");
  });
}

Outcome ReadBlock(IPalvex* engine, const std::string& name1, const std::string& name2,
                  const OperationSettings& settings) {
  return InSettingMode(engine, settings, [&] {
    const std::string doing = "reading block " + name1 + "/" + name2;
    // At least one byte, since data() of an empty vector may be null.
    std::vector<uint8_t> buffer(settings.firstBlockBuffer == 0 ? 1 : settings.firstBlockBuffer);
    uint32_t length = 0;
    auto read = [&] {
      return GetBlockData(engine, name1.data(), Length(name1), name2.data(), Length(name2), buffer.data(),
                          static_cast<uint32_t>(buffer.size()), &length, 0);
    };
    int32_t result = read();
    // One retry with the size the engine asked for. With a first buffer of 1048576 bytes and a
    // block of 3000000, the first read fails with `length` 3000000 and the second has room. If
    // `length` is not beyond the buffer, a larger one would not be justified and the error is
    // reported as it is.
    if (result == PALVEX_ERROR_BUFFER_TOO_SMALL && length > buffer.size()) {
      buffer.assign(length, 0);
      result = read();
    }
    Outcome outcome = Step(result, "GetBlockData", doing);
    if (!outcome.Ok()) return outcome;
    // Cuts the unused tail, so that a 200-byte block does not come back as a megabyte.
    buffer.resize(length);
    outcome.bytes = std::move(buffer);
    return outcome;
  });
}

Outcome StoreBlock(IPalvex* engine, const std::string& name1, const std::string& name2,
                   const std::vector<uint8_t>& bytes, const OperationSettings& settings) {
  return InSettingMode(engine, settings, [&] {
    return Step(SetBlockData(engine, name1.data(), Length(name1), name2.data(), Length(name2), bytes.data(),
                             static_cast<uint32_t>(bytes.size()), 0),
                "SetBlockData",
                "storing " + std::to_string(bytes.size()) + " bytes as block " + name1 + "/" + name2);
  });
}

Outcome DeleteBlock(IPalvex* engine, const std::string& name1, const std::string& name2,
                    const OperationSettings& settings) {
  return InSettingMode(engine, settings, [&] {
    return Step(DeleteBlockData(engine, name1.data(), Length(name1), name2.data(), Length(name2)),
                "DeleteBlockData", "deleting block " + name1 + "/" + name2);
  });
}

Outcome SwitchMode(IPalvex* engine, bool in) {
  // Nothing pairs the two calls here: after entering, the mode lasts until a later request leaves
  // it.
  return in ? Step(ModeIn(engine), "ModeIn", "entering the setting mode")
            : Step(ModeOut(engine), "ModeOut", "leaving the setting mode");
}

}  // namespace palvex::serve
