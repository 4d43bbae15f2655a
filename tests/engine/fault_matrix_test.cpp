// Port failures at every step: each operation that talks to the printer is first run
// once without a fault and its port calls recorded; then, for every one of those calls
// and every port status, the run is repeated with that call answering the status. Each
// row checks the result code that the operation gives for a failure at that step, that
// the engine lock is free, that the documents are as the operation leaves them after a
// failure, and that the engine then loads again (nothing of the failed exchange is left
// in the way). Leaks show in the sanitizer runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/palvex_engine.h"
#include "palvex/json_parser.h"
#include "palvex/palvex.h"
#include "sim/sim_printer.h"
#include "support/engine_rig.h"
#include "support/relay_port.h"
#include "support/result_assert.h"

namespace {

using palvex::sim::Bytes;
using palvex::sim::SimPrinter;

// The statuses injected: every listed failure, PALVEX_PORT_FAILED to PALVEX_PORT_NO_DATA,
// and one that the mapping does not list.
std::vector<uint32_t> InjectedStatuses() {
  std::vector<uint32_t> statuses;
  for (uint32_t s = PALVEX_PORT_FAILED; s <= PALVEX_PORT_NO_DATA; ++s) statuses.push_back(s);
  statuses.push_back(0x80001234u);
  return statuses;
}

// The result code that a port status stands for.
int32_t Mapped(uint32_t status) {
  switch (status) {
    case PALVEX_PORT_UNAVAILABLE:
    case PALVEX_PORT_DISCONNECTED: return PALVEX_ERROR_PORT_UNAVAILABLE;
    case PALVEX_PORT_TIMEOUT: return PALVEX_ERROR_TIMEOUT;
    case PALVEX_PORT_STATE: return PALVEX_ERROR_PORT_STATE;
    case PALVEX_PORT_ABORTED: return PALVEX_ERROR_PORT_ABORTED;
    case PALVEX_PORT_INVALID_ARGUMENT: return PALVEX_ERROR_INVALID_ARGUMENT;
    case PALVEX_PORT_NO_DATA: return PALVEX_ERROR_NO_DATA;
    default: break;
  }
  if (status >= PALVEX_PORT_IO_ERROR && status <= PALVEX_PORT_LINE_ERROR) {
    return PALVEX_ERROR_PORT_IO;
  }
  return PALVEX_ERROR_UNSUPPORTED;
}

// What the link makes of `status` at one call: PALVEX_SUCCESS where it tries again (a Read
// that has nothing yet, a busy Write), otherwise the failure it ends the exchange with.
int32_t LinkOutcome(PortSlot slot, uint32_t status) {
  switch (slot) {
    case PortSlot::Read:
      if (status == PALVEX_PORT_TIMEOUT || status == PALVEX_PORT_NO_DATA) return PALVEX_SUCCESS;
      return Mapped(status);
    case PortSlot::Write:
      if (status == PALVEX_PORT_BUSY) return PALVEX_SUCCESS;
      // PALVEX_PORT_ABORTED while time is left: PALVEX_ERROR_PORT_ABORTED, as mapped
      return Mapped(status);
    default: return Mapped(status);
  }
}

/// The exchange a port call belongs to, from the bytes of the send it is part of.
std::string ExchangeOf(const uint8_t* bytes, uint32_t count) {
  const Bytes b(bytes, bytes + count);
  if (b == Bytes{0x1B, 0x40}) return "reset";
  if (b == Bytes{0x06}) return "ack";
  if (b.size() >= 5 && b[0] == 0x10 && b[1] == 0x14 && b[2] == 0x06) {
    return b[4] == 0x03 ? "mode in" : "mode out";
  }
  if (b.size() >= 6 && b[0] == 0x1D && b[1] == 0x28) return "request " + std::to_string(b[5]);
  if (b.size() >= 8 && b[0] == 0x1D && b[1] == 0x38) return "request " + std::to_string(b[7]);
  return "other";
}

struct Rig : EngineRig {
  Rig() : EngineRig(On::Relay) { printer.SetBlock({'N'}, {'K', 'e', 'p', 't'}, Bytes(150, 0x5A)); }
};

struct OperationCase {
  const char* name;
  /// Brings the engine where the operation starts (its calls are not part of the rows).
  std::function<void(Rig&)> setUp;
  std::function<int32_t(Rig&)> run;
  /// The contract's result for a failure at `exchange` that the link ended with `code`.
  std::function<int32_t(const std::string& exchange, PortSlot slot, int32_t code)> expected;
  /// What the documents and outputs hold after a run that gave `result`; "" when right.
  std::function<std::string(Rig&, int32_t result)> documents;
};

// The Nth operation's outputs, kept between run and check.
struct Outputs {
  uint8_t block[256];
  uint32_t blockLength;
  IJSONParser* info;
};
thread_local Outputs outputs;

int32_t Reported(const std::string&, PortSlot, int32_t code) { return code; }
int32_t Retried(const std::string&, PortSlot, int32_t) { return PALVEX_SUCCESS; }
std::string Nothing(Rig&, int32_t) { return ""; }

IJSONParser* const kUntouched = reinterpret_cast<IJSONParser*>(0x5EED);

std::string ChangeDocumentGone(Rig& rig, int32_t) {
  IJSONParser* change = nullptr;
  GetJOSNParser(rig.Handle(), PALVEX_DOCUMENT_CHANGE, &change);
  char note[8];
  uint32_t needed = 0;
  if (change->GetString("Note", 4, note, sizeof note, &needed) != PALVEX_ERROR_NOT_FOUND) {
    return "the change document outlived SetDeviceInfo";
  }
  return "";
}

std::string BlockOrZeros(Rig&, int32_t result) {
  const Bytes block(outputs.block, outputs.block + sizeof outputs.block);
  if (result == PALVEX_SUCCESS) {
    if (outputs.blockLength != 150 ||
        Bytes(block.begin(), block.begin() + 150) != Bytes(150, 0x5A)) {
      return "the block read is not the one stored";
    }
    return "";
  }
  if (outputs.blockLength != 0xDEADBEEFu) return "dataLength changed by a failed read";
  if (block != Bytes(sizeof outputs.block, 0)) return "the buffer is not all zero after a failure";
  return "";
}

int32_t ReadBlock(Rig& rig, uint8_t raw) {
  std::fill(std::begin(outputs.block), std::end(outputs.block), 0xEE);
  outputs.blockLength = 0xDEADBEEFu;
  return GetBlockData(rig.Handle(), "N", 1, "Kept", 4, outputs.block, sizeof outputs.block,
                      &outputs.blockLength, raw);
}

const OperationCase kOperations[] = {
    {"Load", [](Rig& rig) { rig.printer.SetBlockSize(120); },  // a multi-block answer, with ACKs
     [](Rig& rig) { return Load(rig.Handle(), 0); },
     [](const std::string& exchange, PortSlot slot, int32_t code) {
       // The reset and the exit are not examined, the entry is tried again, EndTransfer's
       // result is ignored; the request (with its ACKs) and BeginTransfer decide.
       if (slot == PortSlot::BeginTransfer) return code;
       if (slot == PortSlot::EndTransfer) return int32_t{PALVEX_SUCCESS};
       if (exchange == "request 49" || exchange == "ack") return code;
       return int32_t{PALVEX_SUCCESS};
     },
     [](Rig& rig, int32_t result) -> std::string {
       if (IsLoad(rig.Handle()) != (result == PALVEX_SUCCESS))
         return "IsLoad disagrees with the result";
       return "";
     }},
    {"Load extended", [](Rig&) {}, [](Rig& rig) { return Load(rig.Handle(), 1); },
     [](const std::string& exchange, PortSlot slot, int32_t code) {
       if (slot == PortSlot::BeginTransfer) return code;
       if (slot == PortSlot::EndTransfer) return int32_t{PALVEX_SUCCESS};
       return exchange == "request 49" ? code : int32_t{PALVEX_SUCCESS};
     },
     [](Rig& rig, int32_t result) -> std::string {
       if (IsLoad(rig.Handle()) != (result == PALVEX_SUCCESS))
         return "IsLoad disagrees with the result";
       return "";
     }},
    {"ModeIn", [](Rig&) {}, [](Rig& rig) { return ModeIn(rig.Handle()); }, Retried, Nothing},
    {"ModeOut", [](Rig&) {}, [](Rig& rig) { return ModeOut(rig.Handle()); }, Reported, Nothing},
    {"SetDeviceInfo",
     [](Rig& rig) {
       ASSERT_RESULT(PALVEX_SUCCESS, Load(rig.Handle(), 0));
       ASSERT_RESULT(PALVEX_SUCCESS,
                     SetValue(rig.Handle(), "Note", 4, "x", 1, PALVEX_DOCUMENT_CHANGE));
     },
     [](Rig& rig) { return SetDeviceInfo(rig.Handle(), PALVEX_DOCUMENT_CHANGE); }, Reported,
     ChangeDocumentGone},
    {"SetBlockData", [](Rig&) {},
     [](Rig& rig) {
       const Bytes data(200, 0x33);
       return SetBlockData(rig.Handle(), "N", 1, "New", 3, data.data(),
                           static_cast<uint32_t>(data.size()), 0);
     },
     Reported, Nothing},
    {"GetBlockData hex", [](Rig& rig) { rig.printer.SetBlockSize(100); },
     [](Rig& rig) { return ReadBlock(rig, 0); }, Reported, BlockOrZeros},
    {"GetBlockData raw", [](Rig&) {}, [](Rig& rig) { return ReadBlock(rig, 1); }, Reported,
     BlockOrZeros},
    {"DeleteBlockData", [](Rig&) {},
     [](Rig& rig) { return DeleteBlockData(rig.Handle(), "N", 1, "Kept", 4); }, Reported, Nothing},
    {"GetBlockDataInfo", [](Rig&) {},
     [](Rig& rig) {
       outputs.info = kUntouched;
       return GetBlockDataInfo(rig.Handle(), &outputs.info);
     },
     Retried,
     [](Rig& rig, int32_t result) -> std::string {
       if (result != PALVEX_SUCCESS) {
         return outputs.info == kUntouched ? "" : "the host's variable changed after a failure";
       }
       int32_t count = 0;
       if (outputs.info == nullptr ||
           outputs.info->GetArraySize("Blocks", 6, &count) != PALVEX_SUCCESS || count != 1) {
         return "the block list was not handed out";
       }
       (void)rig;
       return "";
     }},
};

struct RecordedCall {
  PortSlot slot;
  std::string exchange;
};

// The port calls of a run without a fault, each with the exchange it belongs to: a
// PrepareSend to the send that follows it, a Read to the latest send, an ACK's calls to
// the exchange whose blocks it acknowledges.
std::vector<RecordedCall> RecordRun(const OperationCase& operation) {
  Rig rig;
  operation.setUp(rig);
  std::vector<RecordedCall> calls;
  std::vector<std::string> writes;
  rig.relay.SetHook([&](const RelayCall& call) -> std::optional<uint32_t> {
    std::string exchange = calls.empty() ? "" : calls.back().exchange;
    if (call.slot == PortSlot::Write) {
      const std::string sent = ExchangeOf(call.bytes, call.count);
      if (sent != "ack") exchange = sent;
      if (!calls.empty() && calls.back().slot == PortSlot::PrepareSend) {
        calls.back().exchange = exchange;
      }
    }
    calls.push_back({call.slot, exchange});
    return std::nullopt;
  });
  EXPECT_RESULT(PALVEX_SUCCESS, operation.run(rig)) << operation.name << " without a fault";
  EXPECT_EQ("", operation.documents(rig, PALVEX_SUCCESS)) << operation.name;
  return calls;
}

// The engine lock is free when another thread gets through a locked call. A lock left
// held would block that thread for ever: the row fails and the program stops, since the
// engine cannot be destroyed under it.
void ExpectLockFree(IPalvex* engine) {
  auto other = std::async(std::launch::async, [engine] { return IsLoad(engine); });
  if (other.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the engine lock is still held";
    std::abort();
  }
  other.get();
}

TEST(FaultMatrixTest, EveryPortStatusAtEveryCallOfEveryOperation) {
  size_t rows = 0;
  for (const OperationCase& operation : kOperations) {
    const std::vector<RecordedCall> recorded = RecordRun(operation);
    ASSERT_FALSE(recorded.empty()) << operation.name;
    for (size_t at = 0; at < recorded.size(); ++at) {
      const RecordedCall& call = recorded[at];
      for (uint32_t status : InjectedStatuses()) {
        SCOPED_TRACE(std::string(operation.name) + ", call " + std::to_string(at) + " (" +
                     SlotName(call.slot) + " of " + call.exchange + ") answers " +
                     PortStatusWithName(status));
        ++rows;
        Rig rig;
        operation.setUp(rig);
        const uint32_t target = rig.relay.CallCount() + static_cast<uint32_t>(at);
        rig.relay.SetHook([&](const RelayCall& c) -> std::optional<uint32_t> {
          if (c.index == target) return status;
          return std::nullopt;
        });
        const int32_t result = operation.run(rig);
        const int32_t code = LinkOutcome(call.slot, status);
        const int32_t expected =
            code == PALVEX_SUCCESS ? code : operation.expected(call.exchange, call.slot, code);
        EXPECT_RESULT(expected, result);
        ExpectLockFree(rig.Handle());
        EXPECT_EQ("", operation.documents(rig, result));
        // Nothing of the failed exchange stands in the way of the next one.
        rig.relay.SetHook({});
        EXPECT_RESULT(PALVEX_SUCCESS, Load(rig.Handle(), 0)) << "the next Load";
        if (::testing::Test::HasFailure()) return;  // one broken row tells enough
      }
    }
  }
  EXPECT_GT(rows, 500u);
}

// The host's port object throws at one call: the export answers PALVEX_ERROR_UNSUPPORTED
// (Load's exit steps excepted, whose failures never change its result), the lock is free,
// Load still ends the transfer it began, and the engine loads again afterwards.
TEST(FaultMatrixTest, PortThatThrowsAtEveryCallOfEveryOperation) {
  struct HostFailure {};
  for (const OperationCase& operation : kOperations) {
    const std::vector<RecordedCall> recorded = RecordRun(operation);
    for (size_t at = 0; at < recorded.size(); ++at) {
      const RecordedCall& call = recorded[at];
      SCOPED_TRACE(std::string(operation.name) + ", call " + std::to_string(at) + " (" +
                   SlotName(call.slot) + " of " + call.exchange + ") throws");
      Rig rig;
      operation.setUp(rig);
      const uint32_t target = rig.relay.CallCount() + static_cast<uint32_t>(at);
      int begun = 0;
      int ended = 0;
      rig.relay.SetHook([&](const RelayCall& c) -> std::optional<uint32_t> {
        // A BeginTransfer that threw began nothing; an EndTransfer that threw was called.
        if (c.index == target && c.slot == PortSlot::BeginTransfer) throw HostFailure{};
        begun += c.slot == PortSlot::BeginTransfer ? 1 : 0;
        ended += c.slot == PortSlot::EndTransfer ? 1 : 0;
        if (c.index == target) throw HostFailure{};
        return std::nullopt;
      });
      const bool loadExit = std::string(operation.name).rfind("Load", 0) == 0 &&
                            (call.exchange == "mode out" || call.slot == PortSlot::EndTransfer);
      EXPECT_RESULT(loadExit ? PALVEX_SUCCESS : PALVEX_ERROR_UNSUPPORTED, operation.run(rig));
      ExpectLockFree(rig.Handle());
      EXPECT_EQ(begun, ended) << "a transfer begun and not ended";
      rig.relay.SetHook({});
      EXPECT_RESULT(PALVEX_SUCCESS, Load(rig.Handle(), 0)) << "the next Load";
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
