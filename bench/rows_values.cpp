// GetValue and SetValue on the device document: one of 10 000 members, and a path 8
// levels deep. They exchange nothing with the printer, so the port plays no part.
// Floor: picojson's own lookups of the same elements, and the copy or the assignment.
#include <picojson.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/data.h"
#include "bench/rig.h"
#include "bench/rows.h"
#include "sim/reply_frames.h"

namespace bench {
namespace {

// Follows path from object to object, one part between slashes at a time: "a/b" finds "a" in root,
// then "b" in its value. A missing member gives null. Every value stepped into must be an object.
// The result points into root, so an assignment through it changes the document itself.
picojson::value* FloorFind(picojson::value& root, const std::string& path) {
  picojson::value* current = &root;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    // With no further slash the part runs to the end of the path, and its member is the result.
    const std::string head =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    picojson::object& object = current->get<picojson::object>();
    const auto found = object.find(head);
    if (found == object.end()) return nullptr;
    current = &found->second;
    if (slash == std::string::npos) return current;
    start = slash + 1;
  }
}

void ValueRow(benchmark::State& state, const std::string& key, bool set) {
  const std::string text = WideDeepDocumentText();
  Rig rig(PortKind::Replay);
  rig.replay.SetAnswer(Request::DeviceInfo, palvex::sim::TerminatedBlocks(
                                                0x37, 0x7E, Bytes(text.begin(), text.end()), 0));
  // Fills the device document that the measured calls work on; one load, outside the measurement.
  if (rig.engine->Load(0) != PALVEX_SUCCESS) {
    state.SkipWithError("Load failed");
    return;
  }
  picojson::value floorDocument;
  picojson::parse(floorDocument, text);
  std::vector<char> buffer(256);
  const uint32_t keyLength = static_cast<uint32_t>(key.size());
  // Both texts are 12 characters long, so a call copies the same amount whichever one it takes.
  const std::string values[2] = {"value AAAAAA", "value BBBBBB"};
  size_t turn = 0;

  // The row's byte count is the key's length, not the document's.
  RowInfo info = rig.Info(key.size(), 0);
  if (set) {
    RunPaired(
        state, info,
        [&] {
          const std::string& value = values[++turn % 2];
          rig.engine->SetValue(key.data(), keyLength, value.data(),
                               static_cast<uint32_t>(value.size()), PALVEX_DOCUMENT_DEVICE);
        },
        [&] {
          picojson::value* target = FloorFind(floorDocument, key);
          target->get<std::string>() = values[++turn % 2];
          benchmark::DoNotOptimize(target);
        });
  } else {
    RunPaired(
        state, info, [&] { rig.engine->GetValue(key.data(), keyLength, buffer.data(), 256); },
        [&] {
          const std::string& value = FloorFind(floorDocument, key)->get<std::string>();
          // The extra byte is the string's terminating zero; buffer's 256 bytes must hold the
          // value and that zero.
          std::memcpy(buffer.data(), value.data(), value.size() + 1);
          benchmark::DoNotOptimize(buffer.data());
        });
  }
}

}  // namespace

void RegisterValueRows() {
  for (bool set : {false, true}) {
    for (const char* key : {kWideKey, kDeepKey}) {
      // key == kWideKey compares addresses, not text, which is enough because key comes straight
      // from the list above.
      const std::string name = std::string(set ? "SetValue/" : "GetValue/") +
                               (key == kWideKey ? "10000_members" : "depth_8");
      const std::string path = key;
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        ValueRow(state, path, set);
      })->UseManualTime();
    }
  }
}

}  // namespace bench
