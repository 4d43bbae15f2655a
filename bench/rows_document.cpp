// A document through the host's slots: Parse (slot 2) of a text, and Serialize (slot 3)
// as a host calls it, a size query and then the fill of a buffer of that size. Floors:
// picojson's own parse; picojson's own serialize and the copy into the host's buffer.
#include <picojson.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/data.h"
#include "bench/floors.h"
#include "bench/harness.h"
#include "bench/rows.h"
#include "json/json_parser.h"

namespace bench {
namespace {

void ParseRow(benchmark::State& state, size_t size) {
  const std::string text = DocumentText(size);
  CJSONParser document;
  IJSONParser* host = &document;
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  const uint32_t length = static_cast<uint32_t>(text.size());
  if (host->Parse(data, length) != PALVEX_SUCCESS) {
    state.SkipWithError("Parse failed");
    return;
  }
  RowInfo info;
  info.bytes = text.size();
  RunPaired(
      state, info, [&] { host->Parse(data, length); }, [&] { FloorParse(text); });
}

void SerializeRow(benchmark::State& state, size_t size) {
  const std::string text = DocumentText(size);
  CJSONParser document;
  IJSONParser* host = &document;
  host->Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
  picojson::value floorDocument;
  picojson::parse(floorDocument, text);
  std::vector<uint8_t> buffer(text.size());
  uint32_t needed = 0;
  host->Serialize(nullptr, 0, &needed);
  if (needed != text.size() || host->Serialize(buffer.data(), needed, &needed) != PALVEX_SUCCESS ||
      std::memcmp(buffer.data(), text.data(), text.size()) != 0) {
    state.SkipWithError("Serialize gave another text");
    return;
  }
  RowInfo info;
  info.bytes = text.size();
  RunPaired(
      state, info,
      [&] {
        uint32_t size = 0;
        host->Serialize(nullptr, 0, &size);
        host->Serialize(buffer.data(), size, &size);
      },
      [&] {
        const std::string serialized = FloorSerialize(floorDocument);
        std::memcpy(buffer.data(), serialized.data(), serialized.size());
      });
}

}  // namespace

void RegisterDocumentRows() {
  for (size_t size : {KiB, 64 * KiB, MiB, 10 * MiB}) {
    benchmark::RegisterBenchmark(("DocumentParse/" + SizeName(size)).c_str(),
                                 [=](benchmark::State& state) { ParseRow(state, size); })
        ->UseManualTime();
    benchmark::RegisterBenchmark(("DocumentSerialize/" + SizeName(size)).c_str(),
                                 [=](benchmark::State& state) { SerializeRow(state, size); })
        ->UseManualTime();
  }
}

}  // namespace bench
