// The misbehaviour a test asked for: faults chosen by exchange, port statuses chosen by
// call. Exchanges and calls are counted from the moment each entry is added.
#ifndef PALVEX_SIM_FAULT_PLAN_H
#define PALVEX_SIM_FAULT_PLAN_H

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/sim_types.h"

namespace palvex::sim {

class FaultPlan {
 public:
  void Add(const ExchangeSelector& at, const Fault& fault);
  void AddPortStatus(const PortStatusFault& fault);
  void Clear();

  /// Counts one decoded command and returns the fault of the first entry that selects
  /// it, if any.
  std::optional<Fault> OnCommand(CommandKind kind);
  /// Counts one call of `call` and returns the forced status of the first entry that
  /// selects it, if any.
  std::optional<PortStatusFault> OnPortCall(PortCall call);

 private:
  static constexpr size_t kKinds = static_cast<size_t>(CommandKind::Unknown) + 1;
  static constexpr size_t kCalls = static_cast<size_t>(PortCall::EndTransfer) + 1;

  struct FaultEntry {
    ExchangeSelector at;
    Fault fault;
    uint64_t countAtAdd;  // the selected counter when the entry was added
  };
  struct StatusEntry {
    PortStatusFault fault;
    uint64_t countAtAdd;
  };

  static bool Selected(uint64_t sinceAdd, uint32_t nth, uint32_t times);
  uint64_t CounterFor(const ExchangeSelector& at) const;

  std::vector<FaultEntry> faults;
  std::vector<StatusEntry> statuses;
  std::array<uint64_t, kKinds> kindCounts{};
  uint64_t commandCount = 0;  // every command but ACKs and unknown bytes
  std::array<uint64_t, kCalls> callCounts{};
};

}  // namespace palvex::sim

#endif  // PALVEX_SIM_FAULT_PLAN_H
