// The engine lock: threads that share one engine are served one locked operation at a
// time, while engines on other printers run beside them undisturbed; a call held inside
// the port keeps every other caller of the same engine waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#endif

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

/// One simulated printer and an engine on it, on a virtual clock of their own.
struct SimEngine : EngineRig {
  SimEngine() : EngineRig(On::Sim) {}
};

int32_t SetText(IPalvex* engine, const std::string& key, const std::string& value, uint32_t kind) {
  return SetValue(engine, key.data(), static_cast<uint32_t>(key.size()), value.data(),
                  static_cast<uint32_t>(value.size()), kind);
}

/// Failures seen on worker threads, reported by the test's own thread.
class Failures {
 public:
  void Check(bool ok, const std::string& what) {
    if (ok) return;
    std::lock_guard<std::mutex> hold(mutex);
    list.push_back(what);
  }
  std::vector<std::string> List() {
    std::lock_guard<std::mutex> hold(mutex);
    return list;
  }

 private:
  std::mutex mutex;
  std::vector<std::string> list;
};

std::string Named(const std::string& what, int thread, int round, int32_t code) {
  std::ostringstream text;
  text << what << " (thread " << thread << ", round " << round << ") gave " << ResultWithName(code);
  return text.str();
}

// One round of every operation on a shared engine. Another thread may have unloaded the
// engine or filled its documents in between, so each result is checked against what any
// order of whole operations could give, never against a half-done one.
void SharedRound(IPalvex* engine, int thread, int round, Failures& failures) {
  const std::string name1 = "T" + std::to_string(thread);
  const std::string name2 = "B" + std::to_string(round);
  const Bytes data{static_cast<uint8_t>(thread), static_cast<uint8_t>(round), 0x00, 0xFF, 0x41};
  auto check = [&](bool ok, const char* what, int32_t code) {
    failures.Check(ok, Named(what, thread, round, code));
  };

  int32_t code = Load(engine, 0);
  check(code == PALVEX_SUCCESS, "Load", code);

  char model[16] = {};
  code = GetValue(engine, "Printer/Model", 13, model, sizeof model);
  check((code == PALVEX_SUCCESS && std::string(model) == "SIM-80") || code == PALVEX_ERROR_NO_DATA,
        "GetValue", code);
  uint32_t length = 0;
  code = GetValueLength(engine, "Printer/Model", 13, &length);
  check((code == PALVEX_SUCCESS && length == 7) || code == PALVEX_ERROR_NO_DATA, "GetValueLength",
        code);

  code = SetText(engine, name1 + "/Round", name2, PALVEX_DOCUMENT_CHANGE);
  check(code == PALVEX_SUCCESS, "SetValue kind 1", code);
  code = SetText(engine, name1, name2, PALVEX_DOCUMENT_SCRATCH);
  check(code == PALVEX_SUCCESS, "SetValue kind 2", code);
  code = SetDeviceInfo(engine, PALVEX_DOCUMENT_CHANGE);
  // -5000 when another thread's Unload left no device information.
  check(code == PALVEX_SUCCESS || code == PALVEX_ERROR_INVALID_ARGUMENT, "SetDeviceInfo 1", code);
  code = SetDeviceInfo(engine, PALVEX_DOCUMENT_DEVICE);
  check(code == PALVEX_SUCCESS, "SetDeviceInfo 0", code);

  code = SetBlockData(engine, name1.data(), static_cast<uint32_t>(name1.size()), name2.data(),
                      static_cast<uint32_t>(name2.size()), data.data(),
                      static_cast<uint32_t>(data.size()), 0);
  check(code == PALVEX_SUCCESS, "SetBlockData", code);
  uint8_t block[16] = {};
  uint32_t blockLength = 0;
  code = GetBlockData(engine, name1.data(), static_cast<uint32_t>(name1.size()), name2.data(),
                      static_cast<uint32_t>(name2.size()), block, sizeof block, &blockLength,
                      static_cast<uint8_t>(round % 2));
  check(code == PALVEX_SUCCESS && Bytes(block, block + blockLength) == data, "GetBlockData", code);
  IJSONParser* info = nullptr;
  code = GetBlockDataInfo(engine, &info);
  check(code == PALVEX_SUCCESS && info != nullptr, "GetBlockDataInfo", code);
  code = DeleteBlockData(engine, name1.data(), static_cast<uint32_t>(name1.size()), name2.data(),
                         static_cast<uint32_t>(name2.size()));
  check(code == PALVEX_SUCCESS, "DeleteBlockData", code);

  code = ModeIn(engine);
  check(code == PALVEX_SUCCESS, "ModeIn", code);
  code = ModeOut(engine);
  check(code == PALVEX_SUCCESS, "ModeOut", code);

  // The directly locked ones. The documents handed out are not used: another thread may
  // be changing them.
  IJSONParser* document = nullptr;
  for (uint32_t kind = 0; kind < 3; ++kind) {
    code = GetJOSNParser(engine, kind, &document);
    check(code == PALVEX_SUCCESS && document != nullptr, "GetJOSNParser", code);
  }
  IsLoad(engine);
  if (round % 3 == thread % 3) Unload(engine);
}

// An engine on its own printer beside the shared one: every result exact.
void AloneRound(IPalvex* engine, int round, Failures& failures) {
  auto check = [&](bool ok, const char* what, int32_t code) {
    failures.Check(ok, Named(what, -1, round, code));
  };
  int32_t code = Load(engine, static_cast<uint8_t>(round % 2));
  check(code == PALVEX_SUCCESS && IsLoad(engine), "Load beside", code);
  char serial[32] = {};
  code = GetValue(engine, "Printer/SerialNumber", 20, serial, sizeof serial);
  check(code == PALVEX_SUCCESS && std::string(serial) == "SIM00000001", "GetValue beside", code);
  const Bytes data(300, static_cast<uint8_t>(round));
  code =
      SetBlockData(engine, "N", 1, "Beside", 6, data.data(), static_cast<uint32_t>(data.size()), 0);
  check(code == PALVEX_SUCCESS, "SetBlockData beside", code);
  std::vector<uint8_t> back(400);
  uint32_t length = 0;
  code = GetBlockData(engine, "N", 1, "Beside", 6, back.data(), static_cast<uint32_t>(back.size()),
                      &length, 1);
  check(code == PALVEX_SUCCESS && Bytes(back.begin(), back.begin() + length) == data,
        "GetBlockData beside", code);
}

TEST(ConcurrencyTest, ThreadsSharingAnEngineGetWholeOperations) {
  constexpr int kSharingThreads = 4;
  constexpr int kEnginesBeside = 2;
  constexpr int kRounds = 20;
  SimEngine shared;
  shared.printer.SetBlockSize(40);  // multi-block answers: ACKs between the reads
  std::vector<std::unique_ptr<SimEngine>> beside;
  for (int i = 0; i < kEnginesBeside; ++i) beside.push_back(std::make_unique<SimEngine>());

  Failures failures;
  std::atomic<int> ready{0};
  auto startTogether = [&ready, total = kSharingThreads + kEnginesBeside] {
    ready.fetch_add(1);
    while (ready.load() < total) std::this_thread::yield();
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kSharingThreads; ++t) {
    threads.emplace_back([&, t] {
      startTogether();
      for (int round = 0; round < kRounds; ++round)
        SharedRound(shared.Handle(), t, round, failures);
    });
  }
  for (int i = 0; i < kEnginesBeside; ++i) {
    threads.emplace_back([&, i] {
      startTogether();
      for (int round = 0; round < kRounds; ++round)
        AloneRound(beside[i]->Handle(), round, failures);
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::vector<std::string> seen = failures.List();
  EXPECT_TRUE(seen.empty()) << seen.size() << " failures, the first: " << seen.front();
  // Every exchange was whole: the printer saw each request once with nothing between a
  // request and its answer, so nothing is left waiting at its port.
  EXPECT_EQ(0u, shared.printer.PendingAnswerBytes());
  EXPECT_FALSE(shared.printer.InSettingMode());
  EXPECT_EQ(0u, shared.printer.BlockCount());
  for (const auto& other : beside) {
    EXPECT_EQ(1u, other->printer.BlockCount());
    EXPECT_FALSE(other->printer.InSettingMode());
  }
}

#if defined(__linux__)

long CurrentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

// Whether the thread sleeps in the kernel waiting for a lock: its current system call is
// futex (or, where that file cannot be read, it is asleep).
bool WaitsForLock(long tid) {
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  std::ifstream syscallFile(task + "/syscall");
  long number = -1;
  if (syscallFile >> number) return number == SYS_futex;
  std::ifstream statFile(task + "/stat");
  std::string line;
  if (!std::getline(statFile, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

struct HeldCase {
  const char* name;
  std::function<int32_t(IPalvex*)> operation;
};

struct WaitingCase {
  const char* name;
  std::function<void(IPalvex*)> call;
  /// Checked once both have finished: the waiting call ran after the held operation.
  std::function<bool(IPalvex*)> ranAfter;
};

int32_t LoadPlain(IPalvex* e) { return Load(e, 0); }

const HeldCase kHeld[] = {
    {"Load", LoadPlain},
    {"ModeIn", [](IPalvex* e) { return ModeIn(e); }},
    {"ModeOut", [](IPalvex* e) { return ModeOut(e); }},
    {"SetDeviceInfo", [](IPalvex* e) { return SetDeviceInfo(e, PALVEX_DOCUMENT_DEVICE); }},
    {"SetBlockData",
     [](IPalvex* e) {
       const uint8_t data[] = {1, 2, 3};
       return SetBlockData(e, "A", 1, "B", 1, data, sizeof data, 0);
     }},
    {"GetBlockData",
     [](IPalvex* e) {
       uint8_t buffer[8];
       uint32_t length = 0;
       return GetBlockData(e, "A", 1, "Kept", 4, buffer, sizeof buffer, &length, 1);
     }},
    {"DeleteBlockData", [](IPalvex* e) { return DeleteBlockData(e, "A", 1, "Kept", 4); }},
    {"GetBlockDataInfo",
     [](IPalvex* e) {
       IJSONParser* info = nullptr;
       return GetBlockDataInfo(e, &info);
     }},
};

const WaitingCase kWaiting[] = {
    {"Load", [](IPalvex* e) { EXPECT_RESULT(PALVEX_SUCCESS, Load(e, 0)); },
     [](IPalvex* e) { return IsLoad(e); }},
    {"Unload", [](IPalvex* e) { Unload(e); }, [](IPalvex* e) { return !IsLoad(e); }},
    // Run during a Load, the fetch would leave a default document in front of the loaded
    // one; run after it, the loaded document is handed out.
    {"GetJOSNParser",
     [](IPalvex* e) {
       IJSONParser* document = nullptr;
       EXPECT_RESULT(PALVEX_SUCCESS, GetJOSNParser(e, PALVEX_DOCUMENT_DEVICE, &document));
     },
     [](IPalvex*) { return true; }},
};

// A locked operation held inside its first Read; another thread's call on the same engine
// must neither finish nor reach the port until the held one is let go.
TEST(ConcurrencyTest, CallHeldInsideThePortKeepsOtherCallersWaiting) {
  for (const HeldCase& held : kHeld) {
    for (const WaitingCase& waiting : kWaiting) {
      SCOPED_TRACE(std::string(held.name) + " held, " + waiting.name + " waiting");
      EngineRig rig(EngineRig::On::Relay);
      rig.printer.SetBlock({'A'}, {'K', 'e', 'p', 't'}, {7, 7});
      RelayPort& port = rig.relay;
      CPalvex& engine = rig.engine;
      // The device document loaded before, so that a Load run later shows in IsLoad and
      // an Unload run later in its absence.
      if (std::string(waiting.name) != "Load") {
        ASSERT_RESULT(PALVEX_SUCCESS, Load(&engine, 0));
      }

      std::mutex mutex;
      std::condition_variable changed;
      bool inside = false;
      bool release = false;
      std::atomic<bool> heldOnce{false};
      std::atomic<bool> holding{false};
      std::atomic<long> heldTid{0};
      std::atomic<int> callsFromOthers{0};
      port.SetHook([&](const RelayCall& call) -> std::optional<uint32_t> {
        const long me = CurrentThreadId();
        if (holding.load() && me != heldTid.load()) callsFromOthers.fetch_add(1);
        if (call.slot == PortSlot::Read && heldTid.load() == me && !heldOnce.exchange(true)) {
          std::unique_lock<std::mutex> hold(mutex);
          holding = true;
          inside = true;
          changed.notify_all();
          changed.wait(hold, [&] { return release; });
          holding = false;
        }
        return std::nullopt;
      });

      int32_t heldResult = 0;
      std::thread heldThread([&] {
        heldTid = CurrentThreadId();
        heldResult = held.operation(&engine);
      });
      {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return inside; });
      }

      std::atomic<long> waitingTid{0};
      std::atomic<bool> waitingDone{false};
      std::thread waitingThread([&] {
        waitingTid = CurrentThreadId();
        waiting.call(&engine);
        waitingDone = true;
      });
      // Until the waiting thread either sleeps on the engine lock or, with no lock to
      // stop it, has finished its call.
      while (!waitingDone.load() && (waitingTid.load() == 0 || !WaitsForLock(waitingTid.load()))) {
        std::this_thread::yield();
      }
      EXPECT_FALSE(waitingDone.load()) << "finished while the other call held the lock";
      EXPECT_EQ(0, callsFromOthers.load()) << "reached the port while the other call held it";

      {
        std::lock_guard<std::mutex> hold(mutex);
        release = true;
      }
      changed.notify_all();
      heldThread.join();
      waitingThread.join();
      EXPECT_RESULT(PALVEX_SUCCESS, heldResult);
      EXPECT_TRUE(waiting.ranAfter(&engine));
      if (std::string(held.name) == "Load" && std::string(waiting.name) == "GetJOSNParser") {
        EXPECT_TRUE(IsLoad(&engine)) << "a default document stands in front of the loaded one";
      }
    }
  }
}

#else

TEST(ConcurrencyTest, CallHeldInsideThePortKeepsOtherCallersWaiting) {
  GTEST_SKIP() << "needs the thread states of /proc";
}

#endif

}  // namespace
