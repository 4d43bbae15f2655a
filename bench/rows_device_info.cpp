// SetDeviceInfo of a 64 KiB device document: its text serialized (size query and fill),
// wrapped in a function 50 command, sent, the acceptance read. Floor: picojson's
// serialize and one copy of the text into a fresh buffer. Mandated floor: the serialize,
// the command's data and the command assembled, the acceptance read.
#include <picojson.h>

#include <string>

#include "bench/data.h"
#include "bench/floors.h"
#include "bench/rig.h"
#include "bench/rows.h"
#include "sim/reply_frames.h"

namespace bench {
namespace {

void SetDeviceInfoRow(benchmark::State& state, PortKind port, size_t size) {
  const std::string text = DocumentText(size);
  Rig rig(port);
  if (port == PortKind::Replay) {
    rig.replay.SetAnswer(Request::DeviceInfo, palvex::sim::TerminatedBlocks(
                                                  0x37, 0x7E, Bytes(text.begin(), text.end()), 0));
    rig.replay.SetAnswer(Request::WriteInfo, AcceptedAnswer());
  } else {
    rig.sim->SetDeviceDocument(text);
  }
  picojson::value floorDocument;
  picojson::parse(floorDocument, text);
  if (rig.engine->Load(0) != PALVEX_SUCCESS ||
      rig.engine->SetDeviceInfo(PALVEX_DOCUMENT_DEVICE) != PALVEX_SUCCESS) {
    state.SkipWithError("Load or SetDeviceInfo failed");
    return;
  }
  const Blocks accepted = AcceptedAnswer();
  const std::vector<AnswerBlock> acceptance = AnswerBlocks(accepted, 0, 0);
  RunPaired(
      state, rig.Info(text.size(), kSendToReadPauseMs),
      [&] { rig.engine->SetDeviceInfo(PALVEX_DOCUMENT_DEVICE); },
      [&] {
        const std::string serialized = FloorSerialize(floorDocument);
        FloorCopyFresh(reinterpret_cast<const uint8_t*>(serialized.data()), serialized.size());
      },
      [&] {
        const std::string serialized = FloorSerialize(floorDocument);
        MandatedCommand({{reinterpret_cast<const uint8_t*>(serialized.data()), serialized.size()}},
                        9);
        MandatedReceive(acceptance);
      });
}

}  // namespace

void RegisterDeviceInfoRows() {
  for (PortKind port : {PortKind::Replay, PortKind::Sim}) {
    const std::string name = std::string("SetDeviceInfo/64KiB/") + PortName(port);
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
      SetDeviceInfoRow(state, port, 64 * KiB);
    })->UseManualTime();
  }
}

}  // namespace bench
