// GetCommand kind 51 with a 1 MiB block into a buffer big enough for it. Floor: the
// caller's buffer cleared (the contract clears it) and the block copied into a fresh
// buffer.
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
  RunPaired(state, info, build, [&] {
    std::memset(buffer.data(), 0, capacity);
    FloorCopyFresh(block.data(), size);
  });
}

}  // namespace

void RegisterCommandRows() {
  benchmark::RegisterBenchmark("GetCommand/kind_51/1MiB", [](benchmark::State& state) {
    GetCommandRow(state, MiB);
  })->UseManualTime();
}

}  // namespace bench
