// Load: reset, setting mode in, the device information (one block or many), setting
// mode out. Floor: picojson's parse of the same text. Mandated floor: the answers taken
// in as the contract requires, the parse, and the previous document freed.
#include <string>

#include <picojson.h>

#include "bench/data.h"
#include "bench/floors.h"
#include "bench/rig.h"
#include "bench/rows.h"
#include "sim/reply_frames.h"

namespace bench {
namespace {

void LoadRow(benchmark::State& state, PortKind port, size_t size, size_t blockSize) {
  const std::string text = DocumentText(size);
  const Bytes data(text.begin(), text.end());
  const Blocks blocks = palvex::sim::TerminatedBlocks(0x37, 0x7E, data, blockSize);
  Rig rig(port);
  if (port == PortKind::Replay) {
    rig.replay.SetAnswer(Request::DeviceInfo, blocks);
  } else {
    rig.sim->SetDeviceDocument(text);
    rig.sim->SetBlockSize(blockSize);
  }
  // Mode in, the request and mode out each pause between send and read; every block
  // longer than one Read costs a retry pause per further piece.
  double required = 3 * kSendToReadPauseMs;
  for (const Bytes& block : blocks)
    required += kRetryPauseMs * PartialReads(block.size(), kLinkReadSize);

  int32_t first = 0;
  RowInfo info = rig.Info(text.size(), required);
  // The device document itself stays, of course: retained_x counts it too.
  info.retainedBytes = RetainedBy([&] { first = rig.engine->Load(0); });
  if (first != PALVEX_SUCCESS) {
    state.SkipWithError("Load failed");
    return;
  }
  // Mandated: the answers of mode in, the request and mode out taken in, the text parsed
  // and the previous document, parsed a call earlier, freed when the new one replaces it.
  const Blocks mode = SettingModeAnswer();
  const std::vector<AnswerBlock> modeAnswer = AnswerBlocks(mode, 0, 0);
  const std::vector<AnswerBlock> answer = AnswerBlocks(blocks, 3, 1);
  picojson::value previous;
  RunPaired(
      state, info, [&] { rig.engine->Load(0); }, [&] { FloorParse(text); },
      [&] {
        MandatedReceive(modeAnswer);
        const std::vector<uint8_t> data = MandatedReceive(answer);
        picojson::value document;
        std::string error;
        picojson::parse(document, data.begin(), data.end(), &error);
        benchmark::DoNotOptimize(error);
        previous = std::move(document);
        MandatedReceive(modeAnswer);
      });
}

}  // namespace

void RegisterLoadRows() {
  for (size_t size : {KiB, 64 * KiB, MiB}) {
    for (bool multi : {false, true}) {
      const size_t blockSize = !multi ? 0 : size >= 16 * KiB ? 4 * KiB : 256;
      for (PortKind port : {PortKind::Replay, PortKind::Sim}) {
        const std::string name = "Load/" + SizeName(size) + "/" +
                                 (multi ? "blocks_of_" + SizeName(blockSize) : "one_block") + "/" +
                                 PortName(port);
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
          LoadRow(state, port, size, blockSize);
        })->UseManualTime();
      }
    }
  }
}

}  // namespace bench
