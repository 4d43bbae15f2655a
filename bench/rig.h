// An engine on the virtual clock with one of the two ports: the replay port (the
// library's own cost) or the simulated printer.
#ifndef PALVEX_BENCH_RIG_H
#define PALVEX_BENCH_RIG_H

#include <cstdint>
#include <memory>
#include <string>

#include "bench/bench_clocks.h"
#include "bench/harness.h"
#include "bench/replay_port.h"
#include "engine/palvex_engine.h"
#include "sim/sim_printer.h"

namespace bench {

enum class PortKind { Replay, Sim };

inline const char* PortName(PortKind kind) { return kind == PortKind::Replay ? "replay" : "sim"; }

/// Bytes handed to each Read by the link, and so the size of a partial read.
constexpr size_t kLinkReadSize = 65791;
constexpr double kSendToReadPauseMs = 50;
constexpr double kRetryPauseMs = 100;

struct Rig {
  explicit Rig(PortKind kind);
  IPort* Port();
  /// The simulator's record grows with every call; emptied between calls, untimed.
  RowInfo Info(size_t bytes, double requiredPauseMs) const;

  PortKind kind;
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
  ReplayPort replay;
  std::unique_ptr<palvex::sim::SimPrinter> sim;
  std::unique_ptr<CPalvex> engine;
};

/// The answer to the setting-mode commands.
Blocks SettingModeAnswer();
/// The answer to a write, store or delete: accepted.
Blocks AcceptedAnswer();

}  // namespace bench

#endif  // PALVEX_BENCH_RIG_H
