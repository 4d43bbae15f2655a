/*
 * Puts an engine on a virtual clock over either the replay port or a simulated printer, and
 * supplies the row settings and prepared answers that benchmarks share.
 */
#include "bench/rig.h"

#include "sim/reply_frames.h"

namespace bench {

Rig::Rig(PortKind portKind) : kind(portKind) {
  if (kind == PortKind::Sim) {
    auto time = clock;
    sim = std::make_unique<palvex::sim::SimPrinter>([time] { return time->NowMs(); });
  } else {
    replay.SetAnswer(Request::SettingMode, SettingModeAnswer());
  }
  // Port() reads sim, so the engine is built last.
  engine = std::make_unique<CPalvex>(Port(), clock);
}

IPort* Rig::Port() { return kind == PortKind::Sim ? static_cast<IPort*>(sim.get()) : &replay; }

RowInfo Rig::Info(size_t bytes, double requiredPauseMs) const {
  RowInfo info;
  info.bytes = bytes;
  auto time = clock;
  info.paused = [time] { return time->PausedMs(); };
  info.requiredPauseMs = requiredPauseMs;
  if (sim) {
    palvex::sim::SimPrinter* printer = sim.get();
    // Holds a plain pointer: the rig must outlive the returned RowInfo.
    info.between = [printer] { printer->ClearRecord(); };
  }
  return info;
}

Blocks SettingModeAnswer() { return {palvex::sim::RealTimeAnswer(0x5C, 0x30)}; }

Blocks AcceptedAnswer() { return {palvex::sim::WriteAnswer(0x30)}; }

}  // namespace bench
