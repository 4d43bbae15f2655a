// An engine on a virtual clock over a port of the test's choice: the scripted fake port,
// the simulated printer (directly, or behind a relay port through which the test steps
// into each call), or no port object at all. A test builds one rig, or one per row
// of a table, instead of wiring clock, port and engine by hand.
//
// Usage:
//   for (const Row& row : rows) {
//     SCOPED_TRACE(row.name);
//     EngineRig rig;                                  // over the fake port
//     rig.port.QueueRead({PALVEX_PORT_OK, row.answer});
//     EXPECT_RESULT(row.expected, rig.engine.ModeIn());
//     EXPECT_EQ(50u, rig.Now());
//   }
//   EngineRig sim(EngineRig::On::Sim);                // over the simulated printer
//   sim.printer.AddFault(ExchangeSelector::Of(CommandKind::ModeIn), Fault::Silent());
//   EngineRig relayed(EngineRig::On::Relay);          // the printer behind rig.relay
//   relayed.relay.SetHook([](const RelayCall& call) -> std::optional<uint32_t> { ... });
//   EngineRig portless(EngineRig::On::NoPort);        // Initialize without a port
//   class LoadTest : public EngineTest {};            // fixtures holding one rig:
//                                                     // EngineTest, SimEngineTest,
//                                                     // PortlessEngineTest
//
// Every port is always there and the printer reads the rig's clock; the engine talks to
// the one chosen.
// The engine never calls a port while it is built or destroyed, so a rig can be set up in
// any order. Needs the engine (palvex_api) and the simulator (palvex_sim).
#ifndef PALVEX_TESTS_SUPPORT_ENGINE_RIG_H
#define PALVEX_TESTS_SUPPORT_ENGINE_RIG_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/palvex_engine.h"
#include "sim/sim_printer.h"
#include "support/fake_port.h"
#include "support/relay_port.h"
#include "support/result_assert.h"
#include "support/virtual_clock.h"

class EngineRig {
 public:
  enum class On { FakePort, Sim, Relay, NoPort };
  using Bytes = std::vector<uint8_t>;
  using Slot = FakePort::Slot;

  explicit EngineRig(On on = On::FakePort, uint32_t clockStart = VirtualClock::kDefaultStart)
      : clock(MakeVirtualClock(clockStart)),
        port(clock),
        printer([c = clock.get()] { return c->NowMs(); }),
        relay(printer),
        engine(on == On::FakePort ? static_cast<IPort*>(&port)
               : on == On::Sim    ? static_cast<IPort*>(&printer)
               : on == On::Relay  ? static_cast<IPort*>(&relay)
                                  : nullptr,
               clock) {}
  EngineRig(const EngineRig&) = delete;
  EngineRig& operator=(const EngineRig&) = delete;

  /// The engine as the exports take it (the handle Initialize hands out).
  IPalvex* Handle() { return &engine; }
  /// Virtual milliseconds since the rig was made.
  uint32_t Now() const { return clock->Elapsed(); }
  /// How many of the engine's pauses lasted exactly `ms`.
  size_t PausesOf(uint32_t ms) const {
    size_t count = 0;
    for (uint32_t pause : clock->Sleeps()) count += pause == ms ? 1 : 0;
    return count;
  }

  // The fake port's record.
  /// Every Write call's bytes, one entry per call.
  std::vector<Bytes> Writes() const {
    std::vector<Bytes> writes;
    for (const FakePort::Call& call : port.CallsTo(Slot::Write))
      writes.push_back(call.bytes.Bytes());
    return writes;
  }
  /// Virtual time of each Write call, ms since the rig was made.
  std::vector<uint32_t> WriteTimes() const {
    std::vector<uint32_t> times;
    for (const FakePort::Call& call : port.CallsTo(Slot::Write)) times.push_back(call.atMs);
    return times;
  }
  /// The slots called, in order.
  std::vector<Slot> Slots() const {
    std::vector<Slot> slots;
    for (const FakePort::Call& call : port.Calls()) slots.push_back(call.slot);
    return slots;
  }
  /// The slots called, in order, Reads left out (their number depends on timing).
  std::vector<Slot> SlotsButReads() const {
    std::vector<Slot> slots;
    for (const FakePort::Call& call : port.Calls()) {
      if (call.slot != Slot::Read) slots.push_back(call.slot);
    }
    return slots;
  }

  // The engine's documents and values, with std::string keys and values.
  /// The engine's document of `kind`; the fetch must succeed.
  IJSONParser* Document(uint32_t kind) {
    IJSONParser* document = nullptr;
    EXPECT_RESULT(PALVEX_SUCCESS, engine.GetJOSNParser(kind, &document)) << kind;
    return document;
  }
  int32_t SetValue(const std::string& key, const std::string& value, uint32_t kind) {
    return engine.SetValue(key.data(), static_cast<uint32_t>(key.size()), value.data(),
                           static_cast<uint32_t>(value.size()), kind);
  }

  std::shared_ptr<VirtualClock> clock;
  FakePort port;
  palvex::sim::SimPrinter printer;
  RelayPort relay;  ///< in front of the printer
  CPalvex engine;
};

/// A test fixture holding one rig over the fake port.
class EngineTest : public ::testing::Test, public EngineRig {};

/// A test fixture holding one rig over the simulated printer.
class SimEngineTest : public ::testing::Test, public EngineRig {
 protected:
  SimEngineTest() : EngineRig(On::Sim) {}
};

/// A test fixture holding one rig whose engine has no port object.
class PortlessEngineTest : public ::testing::Test, public EngineRig {
 protected:
  PortlessEngineTest() : EngineRig(On::NoPort) {}
};

#endif  // PALVEX_TESTS_SUPPORT_ENGINE_RIG_H
