// SetBlockData and GetBlockData (plain bytes and hexadecimal text) at 64 KiB, 1 MiB and
// 16 MiB. Floors: SetBlockData, the block copied into a fresh buffer; GetBlockData, the
// answer's bytes copied into a fresh buffer (the port's delivery), the caller's buffer
// cleared (the contract clears it) and the block copied, or decoded by table, into it.
// Mandated floors (floors.h): SetBlockData, the data bytes and the command assembled and
// the acceptance read; GetBlockData, the answer taken in Read by Read and delivered.
#include <cstring>
#include <string>
#include <vector>

#include "bench/data.h"
#include "bench/floors.h"
#include "bench/rig.h"
#include "bench/rows.h"
#include "sim/reply_frames.h"

namespace bench {
namespace {

const std::string kName1 = "Bench";
const std::string kName2 = "Logo";

void SetBlockRow(benchmark::State& state, PortKind port, size_t size) {
  const std::vector<uint8_t> block = BlockBytes(size);
  Rig rig(port);
  rig.replay.SetAnswer(Request::StoreBlock, AcceptedAnswer());
  auto store = [&] {
    return rig.engine->SetBlockData(kName1.data(), 5, kName2.data(), 4, block.data(),
                                    static_cast<uint32_t>(size), 0);
  };
  int32_t first = 0;
  RowInfo info = rig.Info(size, 0);  // the acceptance is there at the first poll
  info.retainedBytes = RetainedBy([&] { first = store(); });
  if (first != PALVEX_SUCCESS) {
    state.SkipWithError("SetBlockData failed");
    return;
  }
  const std::vector<uint8_t> names{'B', 'e', 'n', 'c', 'h', 0, 'L', 'o', 'g', 'o', 0, 0};
  const Blocks accepted = AcceptedAnswer();
  const std::vector<AnswerBlock> acceptance = AnswerBlocks(accepted, 0, 0);
  RunPaired(
      state, info, store, [&] { FloorCopyFresh(block.data(), size); },
      [&] {
        MandatedCommand({{names.data(), names.size()}, {block.data(), size}}, 9);
        MandatedReceive(acceptance);
      });
}

void GetBlockRow(benchmark::State& state, PortKind port, size_t size, bool raw) {
  const std::vector<uint8_t> block = BlockBytes(size);
  const Bytes hex = palvex::sim::HexText(block);
  const Blocks answer = raw ? palvex::sim::PrefixedBlocks(0x53, 0x23, block, 0)
                            : palvex::sim::TerminatedBlocks(0x3F, 0x70, hex, 0);
  Rig rig(port);
  if (port == PortKind::Replay) {
    rig.replay.SetAnswer(raw ? Request::ReadBlockRaw : Request::ReadBlockHex, answer);
  } else {
    rig.sim->SetBlock(Bytes(kName1.begin(), kName1.end()), Bytes(kName2.begin(), kName2.end()),
                      block);
  }
  std::vector<uint8_t> out(size);
  uint32_t length = 0;
  auto read = [&] {
    return rig.engine->GetBlockData(kName1.data(), 5, kName2.data(), 4, out.data(),
                                    static_cast<uint32_t>(size), &length, raw ? 1 : 0);
  };
  int32_t first = 0;
  const double retained = RetainedBy([&] { first = read(); });
  if (first != PALVEX_SUCCESS || length != size || out != block) {
    state.SkipWithError("GetBlockData failed");
    return;
  }
  double required = 0;
  for (const Bytes& piece : answer)
    required += kRetryPauseMs * PartialReads(piece.size(), kLinkReadSize);
  RowInfo info = rig.Info(size, required);
  info.retainedBytes = retained;
  // Plain bytes: 5 framing bytes before each frame's data; text: 3 before and the 0x00.
  const std::vector<AnswerBlock> blocks =
      raw ? AnswerBlocks(answer, 5, 0) : AnswerBlocks(answer, 3, 1);
  RunPaired(
      state, info, read,
      [&] {
        if (raw) {
          FloorRawReceive(block.data(), size, out.data(), size);
        } else {
          FloorHexReceive(hex.data(), hex.size(), out.data(), size);
        }
      },
      [&] { MandatedGetBlock(blocks, !raw, out.data(), size); });
}

}  // namespace

void RegisterBlockRows() {
  for (size_t size : {64 * KiB, MiB, 16 * MiB}) {
    for (PortKind port : {PortKind::Replay, PortKind::Sim}) {
      const std::string tail = SizeName(size) + "/" + PortName(port);
      benchmark::RegisterBenchmark(("SetBlockData/" + tail).c_str(), [=](benchmark::State& state) {
        SetBlockRow(state, port, size);
      })->UseManualTime();
      for (bool raw : {true, false}) {
        const std::string name = std::string("GetBlockData/") + (raw ? "raw/" : "hex/") + tail;
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
          GetBlockRow(state, port, size, raw);
        })->UseManualTime();
      }
    }
  }
}

}  // namespace bench
