// A printer that answers late or never stops answering: a late answer does not spoil the
// exchanges after it, and an endless answer ends the operation with -9991 once its bytes
// pass the operation's limit, leaving the engine usable.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/palvex_engine.h"
#include "palvex/palvex.h"
#include "sim/sim_printer.h"
#include "support/engine_rig.h"
#include "support/relay_port.h"
#include "support/result_assert.h"

namespace {

using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::sim::SimPrinter;

// The device information comes 61 s after the request, after Load gave up at 60 s: the
// next Load reads its own answer, and so does every one after it.
TEST(LateAnswerTest, LoadAfterALateAnswerSucceeds) {
  EngineRig rig(EngineRig::On::Sim);
  rig.printer.AddFault(ExchangeSelector::Of(CommandKind::DeviceInfoRequest), Fault::Late(61000));
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, Load(&rig.engine, 0));
  for (int i = 0; i < 4; ++i) {
    EXPECT_RESULT(PALVEX_SUCCESS, Load(&rig.engine, 0)) << "Load " << i + 2;
    EXPECT_TRUE(IsLoad(&rig.engine));
  }
  EXPECT_FALSE(rig.printer.InSettingMode());
}

// ModeOut's answer comes after ModeOut gave up; a refusal of the next ModeIn is reported
// instead of the stale acceptance.
TEST(LateAnswerTest, ModeInAfterAStaleModeAnswerReportsTheNewAnswer) {
  EngineRig rig(EngineRig::On::Sim);
  rig.printer.AddFault(ExchangeSelector::Of(CommandKind::ModeOut), Fault::Late(16000));
  rig.printer.AddFault(ExchangeSelector::Of(CommandKind::ModeIn), Fault::Refuse());
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, ModeOut(&rig.engine));
  rig.clock->Advance(2000);  // the late answer is there now
  EXPECT_RESULT(PALVEX_ERROR_MODE_REFUSED, ModeIn(&rig.engine));
  EXPECT_RESULT(PALVEX_SUCCESS, ModeIn(&rig.engine));
}

// From the request of `function` to the next command, every Read answers one more block
// of an answer that never ends (status byte 0x41), `blockBytes` data bytes each.
class EndlessAnswer {
 public:
  EndlessAnswer(RelayPort& port, uint8_t function, std::vector<uint8_t> header, size_t blockBytes)
      : functionCode(function) {
    block = header;
    block.insert(block.end(), blockBytes, '4');
    block.push_back(0x00);
    port.SetHook([this](const RelayCall& call) -> std::optional<uint32_t> {
      // The request starts the endless answer; any later command but an ACK ends it.
      if (call.slot == PortSlot::Write && !(call.count == 1 && call.bytes[0] == 0x06)) {
        const bool shortForm = call.count >= 6 && call.bytes[1] == 0x28;
        const bool longForm = call.count >= 8 && call.bytes[1] == 0x38;
        answering = call.bytes[0] == 0x1D && ((shortForm && call.bytes[5] == functionCode) ||
                                              (longForm && call.bytes[7] == functionCode));
      }
      return std::nullopt;
    });
    port.SetReadOverride([this](uint8_t* buffer, uint32_t size,
                                uint32_t* count) -> std::optional<uint32_t> {
      if (!answering || !running) return std::nullopt;
      const uint32_t n =
          static_cast<uint32_t>(block.size()) < size ? static_cast<uint32_t>(block.size()) : size;
      std::memcpy(buffer, block.data(), n);
      *count = n;
      taken += n;
      return PALVEX_PORT_OK;
    });
  }
  void Stop() { running = false; }
  uint64_t Taken() const { return taken; }

 private:
  uint8_t functionCode;
  std::vector<uint8_t> block;
  bool answering = false;
  bool running = true;
  uint64_t taken = 0;
};

TEST(EndlessAnswerTest, LoadStopsAtItsLimit) {
  EngineRig rig(EngineRig::On::Relay);
  RelayPort& port = rig.relay;
  CPalvex& engine = rig.engine;
  EndlessAnswer endless(port, 49, {0x37, 0x7E, 0x41}, 60000);
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, Load(&engine, 0));
  EXPECT_GT(endless.Taken(), uint64_t{32} << 20);
  // One block past the limit, then the 64 Reads with which the exit command's send
  // drops what the printer still sends.
  EXPECT_LE(endless.Taken(), (uint64_t{32} << 20) + 65 * 60004);
  EXPECT_FALSE(IsLoad(&engine));
  EXPECT_FALSE(rig.printer.InSettingMode());
  endless.Stop();
  EXPECT_RESULT(PALVEX_SUCCESS, Load(&engine, 0));
}

// GetBlockData's limit follows the caller's buffer: four times its size and a MiB, a
// buffer under 16 MiB counted as 16 MiB.
TEST(EndlessAnswerTest, GetBlockDataStopsAtALimitFromTheBufferSize) {
  struct Row {
    uint32_t bufferSize;
    uint64_t limit;
  };
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  for (const Row row :
       {Row{16, 65 * kMiB}, Row{300000, 65 * kMiB}, Row{20u << 20, 4 * 20 * kMiB + kMiB}}) {
    SCOPED_TRACE(row.bufferSize);
    EngineRig rig(EngineRig::On::Relay);
    RelayPort& port = rig.relay;
    CPalvex& engine = rig.engine;
    EndlessAnswer endless(port, 52, {0x3F, 0x70, 0x41}, 60000);
    std::vector<uint8_t> buffer(row.bufferSize, 0xEE);
    uint32_t length = 77;
    EXPECT_RESULT(PALVEX_ERROR_MALFORMED,
                  GetBlockData(&engine, "A", 1, "B", 1, buffer.data(), row.bufferSize, &length, 0));
    EXPECT_GT(endless.Taken(), row.limit);
    EXPECT_LE(endless.Taken(), row.limit + 60004);
    EXPECT_EQ(77u, length);
    EXPECT_EQ(std::vector<uint8_t>(row.bufferSize, 0), buffer);
  }
}

// A buffer of 1 MiB (a 10 s wait) learns the size of a block of 10 MiB, sent as 20 MiB of
// hexadecimal text: far more than four such buffers.
TEST(EndlessAnswerTest, SmallBufferLearnsTheSizeOfALargeBlock) {
  for (const uint8_t raw : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(raw));
    EngineRig rig(EngineRig::On::Sim);
    rig.printer.SetBlockSize(60000);
    const std::vector<uint8_t> data(10u << 20, 0x5A);
    rig.printer.SetBlock({'A'}, {'B'}, data);
    constexpr uint32_t kBufferSize = 1u << 20;
    std::vector<uint8_t> buffer(kBufferSize);
    uint32_t length = 0;
    EXPECT_RESULT(PALVEX_ERROR_BUFFER_TOO_SMALL,
                  GetBlockData(&rig.engine, "A", 1, "B", 1, buffer.data(), kBufferSize, &length,
                               raw));
    EXPECT_EQ(data.size(), length);
  }
}

// A block of 600 KB in hexadecimal text is 1.2 MB, above the link's default: the limit
// taken from the buffer lets it through.
TEST(EndlessAnswerTest, LargeBlockWithinTheBufferLimitIsRead) {
  EngineRig rig(EngineRig::On::Sim);
  rig.printer.SetBlockSize(50000);
  const std::vector<uint8_t> data(600000, 0xA5);
  rig.printer.SetBlock({'A'}, {'B'}, data);
  std::vector<uint8_t> buffer(data.size());
  uint32_t length = 0;
  EXPECT_RESULT(PALVEX_SUCCESS, GetBlockData(&rig.engine, "A", 1, "B", 1, buffer.data(),
                                             static_cast<uint32_t>(buffer.size()), &length, 0));
  EXPECT_EQ(data, buffer);
}

}  // namespace
