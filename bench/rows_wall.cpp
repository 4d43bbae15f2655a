// Wall time on the operating system's clock, real pauses included, against the
// simulated printer answering at once: overhead_ms is the wall time of one call minus the
// pauses it asked for, which the exchange requires (pause_req_ms beside pause_ms).
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clocks.h"
#include "bench/data.h"
#include "bench/harness.h"
#include "bench/rig.h"
#include "bench/rows.h"
#include "engine/palvex_engine.h"
#include "bench/replay_port.h"
#include "sim/reply_frames.h"
#include "sim/sim_printer.h"

namespace bench {
namespace {

struct WallRig {
  /// With `replay`, the engine talks to the replay port, which answers at once and does no
  /// work: the row's overhead is the library's own.
  explicit WallRig(bool replay = false) : engine(replay ? &this->replay : Sim(), clock) {
    this->replay.SetAnswer(Request::SettingMode, SettingModeAnswer());
    this->replay.SetAnswer(Request::WriteInfo, AcceptedAnswer());
  }
  IPort* Sim() { return &sim; }
  RowInfo Info(size_t bytes, double required) {
    RowInfo info;
    info.bytes = bytes;
    auto time = clock;
    info.paused = [time] { return time->PausedMs(); };
    info.slept = [time] { return time->SleptMs(); };
    info.requiredPauseMs = required;
    info.between = [this] { sim.ClearRecord(); };
    return info;
  }
  std::shared_ptr<CountingSystemClock> clock = std::make_shared<CountingSystemClock>();
  palvex::sim::SimPrinter sim;  // its own clock: the machine's
  ReplayPort replay;
  CPalvex engine;
};

const std::string kName1 = "Bench";
const std::string kName2 = "Logo";

void Register(const std::string& name, std::function<void(benchmark::State&)> run) {
  benchmark::RegisterBenchmark(("Wall/" + name).c_str(), std::move(run))
      ->UseManualTime()
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterWallRows() {
  Register("ModeIn", [](benchmark::State& state) {
    WallRig rig;
    RunWall(state, rig.Info(0, kSendToReadPauseMs), [&] { rig.engine.ModeIn(); });
  });
  // The document rows also against the replay port: what of their overhead is the
  // library's and what the simulated printer's.
  for (size_t size : {KiB, 64 * KiB}) {
    for (bool replay : {false, true}) {
      const std::string tail = replay ? "/replay" : "";
      Register("Load/" + SizeName(size) + tail, [size, replay](benchmark::State& state) {
        WallRig rig(replay);
        const std::string text = DocumentText(size);
        rig.sim.SetDeviceDocument(text);
        rig.replay.SetAnswer(Request::DeviceInfo,
                             palvex::sim::TerminatedBlocks(0x37, 0x7E,
                                                           Bytes(text.begin(), text.end()), 0));
        // Three send-to-read pauses, and a retry pause for each further piece of the answer.
        const double required =
            3 * kSendToReadPauseMs + kRetryPauseMs * PartialReads(text.size() + 4, kLinkReadSize);
        RunWall(state, rig.Info(text.size(), required), [&] { rig.engine.Load(0); });
      });
    }
  }
  for (bool replay : {false, true}) {
    Register(std::string("SetDeviceInfo/64KiB") + (replay ? "/replay" : ""),
             [replay](benchmark::State& state) {
               WallRig rig(replay);
               const std::string text = DocumentText(64 * KiB);
               rig.sim.SetDeviceDocument(text);
               rig.replay.SetAnswer(
                   Request::DeviceInfo,
                   palvex::sim::TerminatedBlocks(0x37, 0x7E, Bytes(text.begin(), text.end()), 0));
               if (rig.engine.Load(0) != PALVEX_SUCCESS) {
                 state.SkipWithError("Load failed");
                 return;
               }
               RunWall(state, rig.Info(text.size(), kSendToReadPauseMs),
                       [&] { rig.engine.SetDeviceInfo(PALVEX_DOCUMENT_DEVICE); });
             });
  }
  for (bool raw : {true, false}) {
    Register(std::string("GetBlockData/") + (raw ? "raw" : "hex") + "/64KiB",
             [raw](benchmark::State& state) {
               WallRig rig;
               const size_t size = 64 * KiB;
               const std::vector<uint8_t> block = BlockBytes(size);
               rig.sim.SetBlock(Bytes(kName1.begin(), kName1.end()),
                                Bytes(kName2.begin(), kName2.end()), block);
               std::vector<uint8_t> out(size);
               uint32_t length = 0;
               // Plain bytes come in two frames that each fit one Read; the hexadecimal
               // text (twice the size) needs a second Read after a retry pause.
               const double required =
                   raw ? 0 : kRetryPauseMs * PartialReads(2 * size + 4, kLinkReadSize);
               RunWall(state, rig.Info(size, required), [&] {
                 rig.engine.GetBlockData(kName1.data(), 5, kName2.data(), 4, out.data(),
                                         static_cast<uint32_t>(size), &length, raw ? 1 : 0);
               });
             });
  }
  Register("GetBlockDataInfo", [](benchmark::State& state) {
    WallRig rig;
    for (int i = 0; i < 8; ++i) {
      const std::string name = "Block" + std::to_string(i);
      rig.sim.SetBlock(Bytes(kName1.begin(), kName1.end()), Bytes(name.begin(), name.end()),
                       BlockBytes(1024));
    }
    IJSONParser* info = nullptr;
    RunWall(state, rig.Info(rig.sim.BlockListDocument().size(), 0),
            [&] { rig.engine.GetBlockDataInfo(&info); });
  });
}

}  // namespace bench
