/*
 * Decides by counting which commands and port calls get a planned fault. OnCommand and OnPortCall
 * raise running counters; an added entry remembers its counter's value, so its nth counts from the
 * moment of adding. Clear drops the entries but leaves the counters, and the first matching entry
 * in order of adding wins.
 */
#include "sim/fault_plan.h"

namespace palvex::sim {

// With nth 2 and times 3 the 2nd, 3rd and 4th events are hit: 4 - 2 = 2 is below 3, but 5 - 2 = 3
// is not. A times of 0 sets no end.
bool FaultPlan::Selected(uint64_t sinceAdd, uint32_t nth, uint32_t times) {
  if (nth == 0) nth = 1;
  if (sinceAdd < nth) return false;
  return times == 0 || sinceAdd - nth < times;
}

uint64_t FaultPlan::CounterFor(const ExchangeSelector& at) const {
  return at.kind ? kindCounts[static_cast<size_t>(*at.kind)] : commandCount;
}

void FaultPlan::Add(const ExchangeSelector& at, const Fault& fault) {
  faults.push_back({at, fault, CounterFor(at)});
}

void FaultPlan::AddPortStatus(const PortStatusFault& fault) {
  statuses.push_back({fault, callCounts[static_cast<size_t>(fault.call)]});
}

void FaultPlan::Clear() {
  faults.clear();
  statuses.clear();
}

std::optional<Fault> FaultPlan::OnCommand(CommandKind kind) {
  ++kindCounts[static_cast<size_t>(kind)];
  // Ack and Unknown stay out of the common count, so a selector without a kind skips them, while
  // one naming such a kind can still match.
  if (kind != CommandKind::Ack && kind != CommandKind::Unknown) ++commandCount;
  for (const FaultEntry& entry : faults) {
    if (entry.at.kind && *entry.at.kind != kind) continue;
    if (!entry.at.kind && (kind == CommandKind::Ack || kind == CommandKind::Unknown)) continue;
    if (Selected(CounterFor(entry.at) - entry.countAtAdd, entry.at.nth, entry.at.times)) {
      return entry.fault;
    }
  }
  return std::nullopt;
}

std::optional<PortStatusFault> FaultPlan::OnPortCall(PortCall call) {
  const uint64_t count = ++callCounts[static_cast<size_t>(call)];
  for (const StatusEntry& entry : statuses) {
    if (entry.fault.call != call) continue;
    if (Selected(count - entry.countAtAdd, entry.fault.nth, entry.fault.times)) {
      return entry.fault;
    }
  }
  return std::nullopt;
}

}  // namespace palvex::sim
