// GetCommand kind 51 with a 1 MiB block into a buffer big enough for it. Floor: the
// caller's buffer cleared (the contract clears it) and the block copied into a fresh
// buffer. Mandated floor: the buffer cleared, the data bytes assembled, the command
// built of them and copied into the buffer.
#include <cstring>
#include <string>
#include <vector>

#include "bench/data.h"
#include "bench/floors.h"
#include "bench/harness.h"
#include "bench/rows.h"
#include "engine/palvex_engine.h"

namespace bench {
namespace {

void GetCommandRow(benchmark::State& state, size_t size) {
  const std::vector<uint8_t> block = BlockBytes(size);
  BlockCommandParams params{};
  params.name1 = "Bench";
  params.name1Length = 5;
  params.name2 = "Logo";
  params.name2Length = 4;
  params.blockData = block.data();
  params.blockDataLength = static_cast<uint32_t>(size);
  CPalvex engine(nullptr, MakeSystemClock());
  std::vector<uint8_t> buffer(size + 64);
  const uint32_t capacity = static_cast<uint32_t>(buffer.size());
  auto build = [&] {
    uint32_t length = capacity;
    return engine.GetCommand(PALVEX_COMMAND_BLOCK_DATA, 0x00, &params, sizeof params, buffer.data(),
                             &length);
  };
  if (build() != PALVEX_SUCCESS) {
    state.SkipWithError("GetCommand failed");
    return;
  }
  RowInfo info;
  info.bytes = size;
  // Mandated: the buffer cleared, the data bytes (parameter, names, block) assembled, the
  // command built of them and copied into the buffer.
  const uint8_t parameter[] = {0x00};
  const uint8_t* names = reinterpret_cast<const uint8_t*>("BenchLogo");
  RunPaired(
      state, info, build,
      [&] {
        std::memset(buffer.data(), 0, capacity);
        FloorCopyFresh(block.data(), size);
      },
      [&] {
        MandatedCommand({{parameter, 1}, {names, 9}, {block.data(), size}}, 13, buffer.data(),
                        capacity);
      });
}

}  // namespace

void RegisterCommandRows() {
  benchmark::RegisterBenchmark("GetCommand/kind_51/1MiB", [](benchmark::State& state) {
    GetCommandRow(state, MiB);
  })->UseManualTime();
}

}  // namespace bench
