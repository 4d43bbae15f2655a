// A printer that keeps an answer going slowly (endless "more blocks follow" blocks, a
// trickle of bytes) is given up with -64 soon after the operation's wait, long before the
// byte bounds would end it; a genuine answer at the pace of a 9600-baud line, as large as
// the bounds allow, is still read whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "palvex/palvex.h"
#include "sim/sim_printer.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;

// 9600 baud carries about 960 bytes/s: 96 bytes every 100 ms.
constexpr size_t kLineBytesPerStep = 96;
constexpr uint32_t kLineStepMs = 100;

struct Operation {
  const char* name;
  CommandKind request;
  std::function<int32_t(EngineRig&)> run;
};

int32_t ReadBlock(EngineRig& rig, uint32_t bufferSize, uint8_t raw) {
  std::vector<uint8_t> buffer(bufferSize);
  uint32_t length = 0;
  return GetBlockData(rig.Handle(), "A", 1, "B", 1, buffer.data(), bufferSize, &length, raw);
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"Load", CommandKind::DeviceInfoRequest, [](EngineRig& r) { return Load(r.Handle(), 0); }},
      {"Load extended", CommandKind::DeviceInfoRequest,
       [](EngineRig& r) { return Load(r.Handle(), 1); }},
      {"GetBlockDataInfo", CommandKind::BlockInfo,
       [](EngineRig& r) {
         IJSONParser* info = nullptr;
         return GetBlockDataInfo(r.Handle(), &info);
       }},
      {"GetBlockData hex", CommandKind::BlockGet, [](EngineRig& r) { return ReadBlock(r, 64, 0); }},
      {"GetBlockData raw", CommandKind::BlockGet, [](EngineRig& r) { return ReadBlock(r, 64, 1); }},
  };
  return operations;
}

// The longest each operation may take against a printer that keeps its answer going:
// its waits against a silent printer, and a few seconds of pace for the bytes that came.
uint32_t LongestMs(const std::string& name) {
  if (name.rfind("Load", 0) == 0) return 80000;      // 60 s for the answer, the mode changes
  if (name == "GetBlockDataInfo") return 5 * 13000;  // five attempts of 10 s
  return 13000;                                      // 10 s for a small buffer
}

// One 6-byte block every 2 s, without end; and a trickle of one byte every 500 ms in
// blocks of 4 data bytes, each block in time on its own.
TEST(SlowAnswerTest, EndlessSlowAnswersEndWithATimeOut) {
  struct Row {
    const char* what;
    size_t blockSize;
    Fault fault;
  };
  const Row rows[] = {
      {"endless blocks", 0, Fault::Endless(2, 2000)},
      {"trickle", 4, Fault::Pieces(1, 500)},
  };
  for (const Row& row : rows) {
    for (const Operation& op : Operations()) {
      SCOPED_TRACE(std::string(row.what) + ", " + op.name);
      EngineRig rig(EngineRig::On::Sim);
      rig.printer.SetBlockSize(row.blockSize);
      rig.printer.SetBlock({'A'}, {'B'}, std::vector<uint8_t>(60, 0x5A));
      rig.printer.AddFault(ExchangeSelector::EveryOf(op.request), row.fault);
      // Endless blocks stop once they have run past the bound, so that an engine which
      // does not give them up fails here at once rather than at the byte bound.
      if (row.fault.kind == Fault::Kind::Endless) {
        const uint32_t pastBound = LongestMs(op.name) / row.fault.delayMs + 1;
        rig.printer.AddFault(ExchangeSelector::Of(CommandKind::Ack, pastBound).Times(0),
                             Fault::Silent());
      }
      EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, op.run(rig));
      EXPECT_LE(rig.Now(), LongestMs(op.name));
      EXPECT_FALSE(rig.printer.InSettingMode());
    }
  }
}

// A printer that babbles fast (500 bytes/s, twice the pace's floor, for 20 minutes) without
// ending its few-byte answer to a write, a store or a mode change is given up after the
// operation's plain wait: only answers that can be large earn time by the byte.
TEST(SlowAnswerTest, FastBabbleInPlaceOfAShortAnswerEndsWithinThePlainWait) {
  struct Row {
    const char* name;
    CommandKind request;
    std::function<int32_t(EngineRig&)> run;
    uint32_t longestMs;  // the plain wait, and a poll or a discard of slack
  };
  const uint8_t block[] = {1, 2, 3};
  const Row rows[] = {
      {"SetBlockData", CommandKind::BlockStore,
       [&block](EngineRig& r) {
         return SetBlockData(r.Handle(), "A", 1, "B", 1, block, sizeof block, 0);
       },
       10000 + 2000},
      {"SetDeviceInfo", CommandKind::DeviceInfoWrite,
       [](EngineRig& r) { return SetDeviceInfo(r.Handle(), PALVEX_DOCUMENT_DEVICE); },
       50000 + 2000},
      {"ModeIn", CommandKind::ModeIn, [](EngineRig& r) { return ModeIn(r.Handle()); },
       15000 + 7000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineRig rig(EngineRig::On::Sim);
    ASSERT_RESULT(PALVEX_SUCCESS, Load(rig.Handle(), 0));  // a document for SetDeviceInfo
    rig.printer.AddFault(ExchangeSelector::EveryOf(row.request),
                         Fault::Babble(std::vector<uint8_t>(600000, 0x55), 50, 100));
    const uint32_t startMs = rig.Now();
    EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, row.run(rig));
    EXPECT_LE(rig.Now() - startMs, row.longestMs);
  }
}

// The largest answers the byte bounds let through, at the pace of a 9600-baud line: the
// device information just under 32 MiB (about 9.7 hours), a block as large as a 1 MiB
// buffer takes (2 MiB of hexadecimal text, 1 MiB of raw bytes), each in blocks of 4 KiB
// and once as one frame. Each row is a test of its own, so that the long ones run side by
// side. The device information's blocks of 4,100 bytes (with their framing) come in five
// pieces of 820 bytes 1,050 ms apart: the same 4.2 s a block as 96-byte pieces 100 ms apart
// (the allowance sums the time over the whole answer), in a ninth of the reads.
struct LargestAnswer {
  const char* what;
  size_t blockSize;
  bool document;
  uint8_t raw;
};

class LargestAnswerTest : public ::testing::TestWithParam<LargestAnswer> {};

TEST_P(LargestAnswerTest, IsReadAtTheSlowestLineSpeed) {
  const LargestAnswer& row = GetParam();
  constexpr uint32_t kBufferSize = 1u << 20;
  EngineRig rig(EngineRig::On::Sim);
  rig.printer.SetBlockSize(row.blockSize);
  if (row.document) {
    // 4 framing bytes per block of 4096 keep the whole answer within 32 MiB.
    const size_t padding = (size_t{32} << 20) - (size_t{64} << 10);
    std::string document = palvex::sim::SimPrinter::DefaultDocument();
    document.insert(document.rfind('}'), ",\"Pad\":\"" + std::string(padding, 'x') + "\"");
    ASSERT_TRUE(rig.printer.SetDeviceDocument(document));
    rig.printer.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoRequest),
                         Fault::Pieces(820, 1050));
    EXPECT_RESULT(PALVEX_SUCCESS, Load(rig.Handle(), 0));
    EXPECT_TRUE(IsLoad(rig.Handle()));
  } else {
    const std::vector<uint8_t> data(kBufferSize, 0xA5);
    rig.printer.SetBlock({'A'}, {'B'}, data);
    rig.printer.AddFault(ExchangeSelector::Of(CommandKind::BlockGet),
                         Fault::Pieces(kLineBytesPerStep, kLineStepMs));
    std::vector<uint8_t> buffer(kBufferSize);
    uint32_t length = 0;
    EXPECT_RESULT(PALVEX_SUCCESS, GetBlockData(rig.Handle(), "A", 1, "B", 1, buffer.data(),
                                               kBufferSize, &length, row.raw));
    EXPECT_EQ(data, buffer);
  }
  // It took the line's time: the slow pace was real.
  EXPECT_GT(rig.Now(), row.document ? 34000000u : 1000000u / (row.raw + 1));
}

INSTANTIATE_TEST_SUITE_P(SlowAnswerTest, LargestAnswerTest,
                         ::testing::Values(LargestAnswer{"device_information", 4096, true, 0},
                                           LargestAnswer{"hexadecimal_block", 4096, false, 0},
                                           LargestAnswer{"hexadecimal_block_in_one_frame", 0, false,
                                                         0},
                                           LargestAnswer{"raw_block", 4096, false, 1}),
                         [](const ::testing::TestParamInfo<LargestAnswer>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
