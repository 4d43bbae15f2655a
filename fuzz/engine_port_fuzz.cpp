// Load and the block operations (and the setting-mode and write operations they build on)
// against a port whose every answer, status, piece and count comes from the input, on the
// virtual clock. Input: the number of operations (1 to 4) and each with its arguments,
// then the port's records (fuzz/input_port.h) in the order the engine calls the port.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/palvex_engine.h"
#include "engine_ops.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "input_port.h"
#include "support/virtual_clock.h"

namespace {

// Once BeginTransfer has allowed a Load, EndTransfer ends it: exactly once, as its last
// port call. A refused BeginTransfer ends Load before anything is sent.
void CheckTransfer(const std::vector<InputPort::Call>& calls, size_t from) {
  if (from >= calls.size() || calls[from].event != PortEvent::kBeginTransfer) return;
  size_t ends = 0;
  for (size_t i = from; i < calls.size(); ++i) ends += calls[i].event == PortEvent::kEndTransfer;
  if (calls[from].status != 0) {
    FUZZ_CHECK(calls.size() == from + 1, "nothing after a refused BeginTransfer");
    return;
  }
  FUZZ_CHECK(ends == 1 && calls.back().event == PortEvent::kEndTransfer,
             "EndTransfer once, as the last call of Load");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzInput in(bytes, size);
  std::vector<EngineCall> calls;
  const int count = 1 + in.Byte() % 4;
  for (int i = 0; i < count; ++i) calls.push_back(ReadEngineCall(in));

  auto clock = MakeVirtualClock();
  InputPort port(in);
  CPalvex engine(&port, clock);
  for (const EngineCall& call : calls) {
    const size_t before = port.Calls().size();
    RunEngineCall(engine, call);
    if (call.op == EngineOp::kLoad || call.op == EngineOp::kLoadExtended) {
      CheckTransfer(port.Calls(), before);
    }
  }
  return 0;
}
