#include "cli/fleet/printer_job.h"

#include <picojson.h>

#include <chrono>
#include <functional>

#include "cli/fleet/json_write.h"
#include "palvex/json_parser.h"
#include "palvex/palvex.h"
#include "palvex/ports/port_open.h"

namespace palvex::fleet {
namespace {

uint32_t Length(const std::string& text) { return static_cast<uint32_t>(text.size()); }

// Ends the engine before the port it talks through is closed.
struct EngineEnd {
  IPalvex** engine;
  ~EngineEnd() { Finalize(engine); }
};

// The steps on one printer; the first failing step ends the work and is the result.
class Job {
 public:
  Job(const Operation& operation, PrinterResult& out) : operation(operation), out(out) {}

  void Run() {
    std::string words;
    int32_t result = PALVEX_SUCCESS;
    ports::PortPtr port = ports::OpenPort(out.printer.uri, &words, &result);
    if (!port) {
      Ok(result == PALVEX_SUCCESS ? PALVEX_ERROR_PORT_IO : result, "opening the port", words);
      return;
    }
    engine = Initialize(port.get());
    EngineEnd end{&engine};
    switch (operation.kind) {
      case Operation::Kind::Info:
        if (Load()) DeviceValues();
        break;
      case Operation::Kind::Get:
        if (Load()) ReadValues();
        break;
      case Operation::Kind::Set:
        if (Load()) WriteChanges();
        break;
      case Operation::Kind::BlockPut:
        InSettingMode([this] {
          const std::vector<uint8_t>& data = *operation.data;
          return Ok(SetBlockData(engine, operation.name1.data(), Length(operation.name1),
                                 operation.name2.data(), Length(operation.name2), data.data(),
                                 static_cast<uint32_t>(data.size()), operation.putTimeoutMs),
                    "SetBlockData");
        });
        break;
      case Operation::Kind::BlockDelete:
        InSettingMode([this] {
          return Ok(DeleteBlockData(engine, operation.name1.data(), Length(operation.name1),
                                    operation.name2.data(), Length(operation.name2)),
                    "DeleteBlockData");
        });
        break;
    }
  }

 private:
  // True on success; otherwise records the failure (the first one only) and is false.
  bool Ok(int32_t result, const std::string& step, const std::string& detail = "") {
    if (result == PALVEX_SUCCESS) return true;
    if (out.outcome != Outcome::Failed) {
      out.outcome = Outcome::Failed;
      out.result = result;
      out.words = palvex_result_text(result);
      out.step = step;
      out.detail = detail;
      out.values.clear();
    }
    return false;
  }

  bool Load() { return Ok(::Load(engine, 0), "Load"); }

  // As the single-printer commands: enter the setting mode (a refusal ends the work),
  // run `body`, leave the mode also when `body` failed; the body's failure comes first.
  bool InSettingMode(const std::function<bool()>& body) {
    if (!operation.modeSwitch) return body();
    if (!Ok(ModeIn(engine), "ModeIn")) return false;
    const bool done = body();
    const int32_t left = ModeOut(engine);
    return done && Ok(left, "ModeOut");
  }

  bool DocumentText(std::string* text) {
    IJSONParser* document = nullptr;
    if (!Ok(GetJOSNParser(engine, PALVEX_DOCUMENT_DEVICE, &document), "GetJOSNParser")) return false;
    uint32_t needed = 0;
    int32_t result = document->Serialize(nullptr, 0, &needed);
    if (result == PALVEX_ERROR_NO_DATA) {
      *text = "{}";
      return true;
    }
    if (result != PALVEX_ERROR_BUFFER_TOO_SMALL && !Ok(result, "Serialize")) return false;
    std::vector<uint8_t> bytes(needed);
    if (!Ok(document->Serialize(bytes.data(), needed, &needed), "Serialize")) return false;
    text->assign(bytes.begin(), bytes.begin() + needed);
    return true;
  }

  // The whole device document, written as the report writes JSON.
  void DeviceValues() {
    std::string text;
    if (!DocumentText(&text)) return;
    picojson::value root;
    out.values = picojson::parse(root, text).empty() ? JsonText(root) : text;
  }

  // The JSON at a "/"-separated key path of the device document, for values that are no
  // strings; empty when there is none.
  std::string JsonAt(const std::string& key) {
    std::string text;
    if (!DocumentText(&text)) return "";
    picojson::value root;
    if (!picojson::parse(root, text).empty()) return "";
    const picojson::value* at = &root;
    size_t begin = 0;
    while (begin < key.size()) {
      size_t end = key.find('/', begin);
      if (end == std::string::npos) end = key.size();
      if (!at->is<picojson::object>()) return "";
      const auto& members = at->get<picojson::object>();
      const auto member = members.find(key.substr(begin, end - begin));
      if (member == members.end()) return "";
      at = &member->second;
      begin = end + 1;
    }
    return JsonText(*at);
  }

  void ReadValues() {
    std::string values = "{";
    for (const std::string& key : operation.keys) {
      const std::string step = "GetValue " + key;
      uint32_t length = 0;
      const int32_t result = GetValueLength(engine, key.data(), Length(key), &length);
      std::string json;
      if (result == PALVEX_ERROR_INVALID_ARGUMENT) json = JsonAt(key);  // not a string
      if (json.empty()) {
        if (!Ok(result, step)) return;
        std::vector<char> buffer(length + 1, '\0');
        if (!Ok(GetValue(engine, key.data(), Length(key), buffer.data(),
                         static_cast<uint32_t>(buffer.size())),
                step)) {
          return;
        }
        json = JsonString(buffer.data());
      }
      values += (values.size() > 1 ? "," : "") + JsonString(key) + ":" + json;
    }
    out.values = values + "}";
  }

  void WriteChanges() {
    for (const auto& [key, value] : operation.changes) {
      if (!Ok(SetValue(engine, key.data(), Length(key), value.data(), Length(value),
                       PALVEX_DOCUMENT_CHANGE),
              "SetValue " + key)) {
        return;
      }
    }
    InSettingMode([this] { return Ok(SetDeviceInfo(engine, PALVEX_DOCUMENT_CHANGE), "SetDeviceInfo"); });
  }

  const Operation& operation;
  PrinterResult& out;
  IPalvex* engine = nullptr;
};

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

PrinterResult RunPrinterJob(const Operation& operation, const Printer& printer) {
  const auto start = std::chrono::steady_clock::now();
  PrinterResult out;
  out.printer = printer;
  out.outcome = Outcome::Ok;
  Job(operation, out).Run();
  if (out.outcome == Outcome::Ok) {
    out.result = PALVEX_SUCCESS;
    out.words = palvex_result_text(PALVEX_SUCCESS);
  }
  out.ms = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  return out;
}

}  // namespace palvex::fleet
