// Memory that runs out inside the library: for every operation that talks to the
// printer, a clean run counts the library's allocations, then the run is repeated once
// for each of them with that one allocation failing. Every run must end with a result
// code, the engine lock free, the engine usable, nothing of the library's left allocated
// once the engine is gone, and after Load the printer out of its setting mode with its
// transfer ended.
//
// This program replaces the global allocation functions: allocations are counted, and
// made to fail, only on the thread that armed the count and only outside the port
// object, which stands for the host. ThreadSanitizer's runtime defines them itself, so a
// build with it runs nothing here (the other sanitizer runs and the plain build do).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "engine/palvex_engine.h"
#include "palvex/json_parser.h"
#include "palvex/palvex.h"
#include "sim/sim_printer.h"
#include "support/result_assert.h"
#include "support/virtual_clock.h"

#if defined(__SANITIZE_THREAD__)
#define PALVEX_TEST_OWN_ALLOCATION 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PALVEX_TEST_OWN_ALLOCATION 0
#endif
#endif
#ifndef PALVEX_TEST_OWN_ALLOCATION
#define PALVEX_TEST_OWN_ALLOCATION 1
#endif

namespace {

struct AllocationCount {
  bool armed = false;
  int suspended = 0;  // inside the port object
  uint64_t count = 0;
  uint64_t failAt = 0;  // 0: none fails
};
thread_local AllocationCount counting;
std::atomic<int64_t> libraryBlocksLive{0};

#if PALVEX_TEST_OWN_ALLOCATION
constexpr size_t kHeader = alignof(std::max_align_t);
constexpr uint64_t kLibraryTag = 0x4C49425241525921u;

void* Allocate(size_t size) {
  const bool library = counting.armed && counting.suspended == 0;
  if (library && ++counting.count == counting.failAt) throw std::bad_alloc();
  void* raw = std::malloc(size + kHeader);
  if (raw == nullptr) throw std::bad_alloc();
  *static_cast<uint64_t*>(raw) = library ? kLibraryTag : 0;
  if (library) libraryBlocksLive.fetch_add(1);
  return static_cast<char*>(raw) + kHeader;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  void* raw = static_cast<char*>(block) - kHeader;
  if (*static_cast<uint64_t*>(raw) == kLibraryTag) libraryBlocksLive.fetch_sub(1);
  std::free(raw);
}
#endif

}  // namespace

#if PALVEX_TEST_OWN_ALLOCATION
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
#endif

namespace {

using palvex::sim::SimPrinter;

/// Counts (and fails) this thread's allocations while it lives.
class Armed {
 public:
  explicit Armed(uint64_t failAt) {
    counting.count = 0;
    counting.failAt = failAt;
    counting.armed = true;
  }
  ~Armed() { counting.armed = false; }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;
};

/// The simulated printer behind a port whose own allocations are the host's, never
/// counted nor failed.
class HostPort final : public IPort {
 public:
  explicit HostPort(SimPrinter& printer) : printer(printer) {}
  void* DeletingDestructor(uint32_t) override { return nullptr; }
  uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) override {
    Host host;
    return printer.Read(buffer, size, count, timeoutMs);
  }
  uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                 uint32_t timeoutMs) override {
    Host host;
    return printer.Write(bytes, count, written, timeoutMs);
  }
  uint32_t PrepareSend() override {
    Host host;
    return printer.PrepareSend();
  }
  uint32_t BeginTransfer() override {
    Host host;
    ++begun;
    return printer.BeginTransfer();
  }
  uint32_t EndTransfer() override {
    Host host;
    ++ended;
    return printer.EndTransfer();
  }

  int begun = 0;
  int ended = 0;

 private:
  struct Host {
    Host() { ++counting.suspended; }
    ~Host() { --counting.suspended; }
  };
  SimPrinter& printer;
};

struct Rig {
  Rig() : printer([c = clock] { return c->NowMs(); }), port(printer), engine(&port, clock) {
    printer.SetBlock({'N'}, {'K', 'e', 'p', 't'}, std::vector<uint8_t>(40, 0x5A));
    printer.SetBlock({'N'}, {'B', 'e', 'a', 'c', 'o', 'n', 'C', 't', 'l'}, {1, 2, 3});
  }
  IPalvex* Handle() { return &engine; }

  std::shared_ptr<VirtualClock> clock = MakeVirtualClock();
  SimPrinter printer;
  HostPort port;
  CPalvex engine;
};

struct OperationCase {
  const char* name;
  std::function<void(Rig&)> setUp;
  std::function<int32_t(Rig&)> run;
  /// What else must hold after a run that gave `result`; "" when it does.
  std::function<std::string(Rig&, int32_t result)> check = [](Rig&, int32_t) { return ""; };
};

// A change document that the printer never received is still there after a failure.
std::string ChangeKeptUnlessSent(Rig& rig, int32_t result) {
  if (result == PALVEX_ERROR_NO_DATA) return "a failure reported as \"no data\"";
  if (!rig.printer.CommandsOf(palvex::sim::CommandKind::DeviceInfoWrite).empty()) return "";
  IJSONParser* change = nullptr;
  GetJOSNParser(rig.Handle(), PALVEX_DOCUMENT_CHANGE, &change);
  char value[8];
  uint32_t needed = 0;
  if (change->GetString("Setting/Buzzer", 14, value, sizeof value, &needed) != PALVEX_SUCCESS) {
    return "the change document was lost without being sent";
  }
  return "";
}

const OperationCase kOperations[] = {
    {"Load", [](Rig&) {}, [](Rig& rig) { return Load(rig.Handle(), 0); }},
    {"Load extended, in blocks", [](Rig& rig) { rig.printer.SetBlockSize(64); },
     [](Rig& rig) { return Load(rig.Handle(), 1); }},
    {"ModeIn", [](Rig&) {}, [](Rig& rig) { return ModeIn(rig.Handle()); }},
    {"ModeOut", [](Rig&) {}, [](Rig& rig) { return ModeOut(rig.Handle()); }},
    {"SetDeviceInfo device document",
     [](Rig& rig) { ASSERT_RESULT(PALVEX_SUCCESS, Load(rig.Handle(), 0)); },
     [](Rig& rig) { return SetDeviceInfo(rig.Handle(), PALVEX_DOCUMENT_DEVICE); }},
    {"SetDeviceInfo change document",
     [](Rig& rig) {
       ASSERT_RESULT(PALVEX_SUCCESS, Load(rig.Handle(), 0));
       ASSERT_RESULT(PALVEX_SUCCESS,
                     SetValue(rig.Handle(), "Setting/Buzzer", 14, "On", 2, PALVEX_DOCUMENT_CHANGE));
     },
     [](Rig& rig) { return SetDeviceInfo(rig.Handle(), PALVEX_DOCUMENT_CHANGE); },
     ChangeKeptUnlessSent},
    {"SetBlockData", [](Rig&) {},
     [](Rig& rig) {
       static const uint8_t data[100] = {0x33};  // no allocation of the test's own
       return SetBlockData(rig.Handle(), "N", 1, "New", 3, data, sizeof data, 0);
     }},
    {"GetBlockData hex", [](Rig& rig) { rig.printer.SetBlockSize(16); },
     [](Rig& rig) {
       uint8_t buffer[64];
       uint32_t length = 0;
       return GetBlockData(rig.Handle(), "N", 1, "Kept", 4, buffer, sizeof buffer, &length, 0);
     }},
    {"GetBlockData raw", [](Rig&) {},
     [](Rig& rig) {
       uint8_t buffer[64];
       uint32_t length = 0;
       return GetBlockData(rig.Handle(), "N", 1, "BeaconCtl", 9, buffer, sizeof buffer, &length, 1);
     }},
    {"DeleteBlockData", [](Rig&) {},
     [](Rig& rig) { return DeleteBlockData(rig.Handle(), "N", 1, "Kept", 4); }},
    {"GetBlockDataInfo", [](Rig&) {},
     [](Rig& rig) {
       IJSONParser* info = nullptr;
       return GetBlockDataInfo(rig.Handle(), &info);
     }},
};

const std::set<int32_t> kResultCodes = {1,     -45,   -50,   -60,   -64,   -71,   -5000, -5001,
                                        -5002, -5003, -6000, -6001, -9991, -9995, -9998, -9999};

void ExpectLockFree(IPalvex* engine) {
  auto other = std::async(std::launch::async, [engine] { return IsLoad(engine); });
  if (other.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the engine lock is still held";
    std::abort();
  }
  other.get();
}

TEST(AllocationFailureTest, EveryAllocationOfEveryPrinterOperationMayFail) {
  if (!PALVEX_TEST_OWN_ALLOCATION) GTEST_SKIP() << "the sanitizer's allocation functions";
  for (const OperationCase& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    uint64_t allocations = 0;
    {
      Rig rig;
      operation.setUp(rig);
      Armed armed(0);
      const int32_t result = operation.run(rig);
      allocations = counting.count;
      ASSERT_RESULT(PALVEX_SUCCESS, result) << "without a failure";
    }
    ASSERT_GT(allocations, 0u);
    for (uint64_t failAt = 1; failAt <= allocations; ++failAt) {
      SCOPED_TRACE("allocation " + std::to_string(failAt) + " of " + std::to_string(allocations));
      {
        Rig rig;
        operation.setUp(rig);
        int32_t result = 0;
        try {
          Armed armed(failAt);
          result = operation.run(rig);
        } catch (...) {
          ADD_FAILURE() << "an exception left the export";
        }
        EXPECT_EQ(1u, kResultCodes.count(result)) << "result " << ResultWithName(result);
        ExpectLockFree(rig.Handle());
        EXPECT_EQ("", operation.check(rig, result));
        if (std::string(operation.name).rfind("Load", 0) == 0) {
          EXPECT_FALSE(rig.printer.InSettingMode()) << "left in the setting mode";
        }
        EXPECT_EQ(rig.port.begun, rig.port.ended) << "a transfer begun and not ended";
        EXPECT_RESULT(PALVEX_SUCCESS, Load(rig.Handle(), 0)) << "the engine afterwards";
      }
      EXPECT_EQ(0, libraryBlocksLive.load()) << "library memory left after the engine's end";
      if (::testing::Test::HasFailure()) return;  // one broken point tells enough
    }
  }
}

// Initialize answers memory exhaustion with null, as its documentation says.
TEST(AllocationFailureTest, InitializeWithoutMemoryGivesNull) {
  if (!PALVEX_TEST_OWN_ALLOCATION) GTEST_SKIP() << "the sanitizer's allocation functions";
  IPalvex* engine = nullptr;
  {
    Armed armed(1);
    engine = Initialize(nullptr);
  }
  EXPECT_EQ(nullptr, engine);
  engine = Initialize(nullptr);
  ASSERT_NE(nullptr, engine);
  Finalize(&engine);
  EXPECT_EQ(0, libraryBlocksLive.load());
}

}  // namespace
