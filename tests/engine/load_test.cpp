// Load: the order of the port calls and the bytes sent, the request forms, the failing
// steps and what each leaves in the device document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exchange_fixture.h"

namespace exchange {
namespace {

const std::string kThreeMembers = R"({"FormatName":"QK-Form","Model":"TM","Rev":"1"})";
const std::string kTwoMembers = R"({"FormatName":"QK-Form","Rev":"1"})";

class LoadTest : public EngineExchange {
 protected:
  /// A printer that accepts the setting mode both ways and answers the request.
  void ScriptPrinter(const ByteBuffer& info) {
    port.QueueRead({PALVEX_PORT_OK, ModeAccepted()})
        .QueueRead({PALVEX_PORT_OK, info})
        .QueueRead({PALVEX_PORT_OK, ModeAccepted()});
  }
  /// The device document as text, "" when there is none.
  std::string DeviceText() {
    if (!engine.IsLoad()) {
      // Fetching kind 0 would create a default document; look only when one is loaded.
      return "";
    }
    return Serialized(Fetch(PALVEX_DOCUMENT_DEVICE));
  }
};

// Reset, entry, request, exit, each preceded by PrepareSend; one read per answer.
TEST_F(LoadTest, SendsResetEntryRequestExitInOrder) {
  struct Row {
    uint8_t extended;
    Bytes request;
    ByteBuffer answer;
  };
  const Row rows[] = {
      {0, kRequest, InfoAnswer(kThreeMembers)},
      {1, kRequestExtended, PrefixedInfoAnswer(kThreeMembers)},
      {1, kRequestExtended, InfoAnswer(kThreeMembers)},  // plain form accepted as well
      {2, kRequest, InfoAnswer(kThreeMembers)},          // only 1 means extended
      {255, kRequest, InfoAnswer(kThreeMembers)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.extended));
    auto clock = MakeVirtualClock();
    FakePort port(clock);
    port.QueueRead({PALVEX_PORT_OK, ModeAccepted()})
        .QueueRead({PALVEX_PORT_OK, row.answer})
        .QueueRead({PALVEX_PORT_OK, ModeAccepted()});
    CPalvex engine(&port, clock);
    EXPECT_EQ(engine.Load(row.extended), PALVEX_SUCCESS);

    std::vector<Bytes> writes;
    std::vector<Slot> slots;
    for (const FakePort::Call& call : port.Calls()) {
      slots.push_back(call.slot);
      if (call.slot == Slot::Write) writes.push_back(call.bytes.Bytes());
    }
    EXPECT_EQ(writes, (std::vector<Bytes>{kReset, kModeIn, row.request, kModeOut}));
    EXPECT_EQ(slots, (std::vector<Slot>{Slot::BeginTransfer, Slot::PrepareSend, Slot::Write,
                                        Slot::PrepareSend, Slot::Write, Slot::Read,
                                        Slot::PrepareSend, Slot::Write, Slot::Read,
                                        Slot::PrepareSend, Slot::Write, Slot::Read,
                                        Slot::EndTransfer}));
    EXPECT_TRUE(engine.IsLoad());
  }
}

// BeginTransfer's status, mapped; nothing is sent and the transfer is not ended.
TEST_F(LoadTest, FailingBeginTransferSendsNothing) {
  struct Row {
    uint32_t status;
    int32_t expected;
  };
  const Row rows[] = {
      {PALVEX_PORT_FAILED, PALVEX_ERROR_UNSUPPORTED},
      {PALVEX_PORT_UNAVAILABLE, PALVEX_ERROR_PORT_UNAVAILABLE},
      {PALVEX_PORT_DISCONNECTED, PALVEX_ERROR_PORT_UNAVAILABLE},
      {PALVEX_PORT_TIMEOUT, PALVEX_ERROR_TIMEOUT},
      {PALVEX_PORT_STATE, PALVEX_ERROR_PORT_STATE},
      {PALVEX_PORT_IO_FIRST, PALVEX_ERROR_PORT_IO},
      {PALVEX_PORT_BUSY, PALVEX_ERROR_PORT_IO},
      {PALVEX_PORT_IO_LAST, PALVEX_ERROR_PORT_IO},
      {PALVEX_PORT_ABORTED, PALVEX_ERROR_PORT_ABORTED},
      {PALVEX_PORT_INVALID_ARGUMENT, PALVEX_ERROR_INVALID_ARGUMENT},
      {PALVEX_PORT_NO_DATA, PALVEX_ERROR_NO_DATA},
      {0x8000000Eu, PALVEX_ERROR_UNSUPPORTED},
      {1u, PALVEX_ERROR_UNSUPPORTED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    auto clock = MakeVirtualClock();
    FakePort port(clock);
    port.QueueStatus(Slot::BeginTransfer, row.status);
    CPalvex engine(&port, clock);
    EXPECT_EQ(engine.Load(0), row.expected);
    ASSERT_EQ(port.Calls().size(), 1u);
    EXPECT_EQ(port.Calls()[0].slot, Slot::BeginTransfer);
    EXPECT_EQ(clock->Elapsed(), 0u);
  }
}

TEST_F(LoadTest, WithoutPortObjectDropsTheDeviceDocument) {
  auto localClock = MakeVirtualClock();
  CPalvex portless(nullptr, localClock);
  IJSONParser* device = nullptr;
  ASSERT_EQ(portless.GetJOSNParser(PALVEX_DOCUMENT_DEVICE, &device), PALVEX_SUCCESS);
  const std::string model = "Model";
  ASSERT_EQ(portless.SetValue(model.data(), 5, "X", 1, PALVEX_DOCUMENT_DEVICE), PALVEX_SUCCESS);
  ASSERT_TRUE(portless.IsLoad());

  EXPECT_EQ(portless.Load(0), PALVEX_ERROR_NO_PORT);
  EXPECT_FALSE(portless.IsLoad());
  // A fresh fetch creates a new default document: the old one is gone.
  ASSERT_EQ(portless.GetJOSNParser(PALVEX_DOCUMENT_DEVICE, &device), PALVEX_SUCCESS);
  EXPECT_EQ(Serialized(device), kTwoMembers);
  EXPECT_EQ(localClock->Elapsed(), 0u);
}

TEST_F(LoadTest, RefusedEntrySkipsTheRequestButLeavesTheMode) {
  port.QueueRead({PALVEX_PORT_OK, ModeAnswer({0x31})})
      .QueueRead({PALVEX_PORT_OK, ModeAccepted()});
  EXPECT_EQ(engine.Load(0), PALVEX_ERROR_MODE_REFUSED);
  EXPECT_EQ(Writes(), (std::vector<Bytes>{kReset, kModeIn, kModeOut}));
  EXPECT_EQ(port.Calls().back().slot, Slot::EndTransfer);
  EXPECT_FALSE(engine.IsLoad());
}

// ModeIn's three unanswered attempts end at 15450 ms; the exit follows at once.
TEST_F(LoadTest, SilentPrinterFailsModeInAndStillSendsTheExit) {
  EXPECT_EQ(engine.Load(0), PALVEX_ERROR_TIMEOUT);
  EXPECT_EQ(Writes(), (std::vector<Bytes>{kReset, kModeIn, kModeIn, kModeIn, kModeOut}));
  EXPECT_EQ(WriteTimes().back(), 15450u);
  EXPECT_EQ(port.Calls().back().slot, Slot::EndTransfer);
}

// The request goes out at 50 ms; its receive reads until more than 60000 ms have passed
// (the last read 60100 ms after it began at 100 ms), so the exit goes out at 60200 ms.
TEST_F(LoadTest, UnansweredRequestTimesOutAfter60000MsAndStillSendsTheExit) {
  port.QueueRead({PALVEX_PORT_OK, ModeAccepted()});
  EXPECT_EQ(engine.Load(0), PALVEX_ERROR_TIMEOUT);
  EXPECT_EQ(Writes(), (std::vector<Bytes>{kReset, kModeIn, kRequest, kModeOut}));
  EXPECT_EQ(WriteTimes(), (std::vector<uint32_t>{0, 0, 50, 60200}));
  // The exit is not answered either: its 15000 ms run out before the transfer ends.
  EXPECT_EQ(port.Calls().back().slot, Slot::EndTransfer);
  EXPECT_EQ(port.Calls().back().atMs, 60200u + 15150u);
  EXPECT_FALSE(engine.IsLoad());
}

// What the request's answer leaves: the result and whether a document is loaded.
TEST_F(LoadTest, AnswerDecidesTheDeviceDocument) {
  struct Row {
    const char* name;
    ByteBuffer answer;
    int32_t expected;
    bool loaded;
  };
  const Row rows[] = {
      {"three members", InfoAnswer(kThreeMembers), PALVEX_SUCCESS, true},
      {"two members", InfoAnswer(kTwoMembers), PALVEX_SUCCESS, false},
      {"trailing bytes", InfoAnswer(kThreeMembers + "  xyz"), PALVEX_SUCCESS, true},
      {"no payload", InfoAnswer(""), PALVEX_ERROR_NO_DATA, false},
      {"not JSON", InfoAnswer("{\"a\":"), PALVEX_ERROR_MALFORMED, false},
      {"not an object", InfoAnswer("[1,2,3]"), PALVEX_ERROR_MALFORMED, false},
      {"wrong frame", WriteAnswer({0x30}), PALVEX_ERROR_MALFORMED, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto clock = MakeVirtualClock();
    FakePort port(clock);
    port.QueueRead({PALVEX_PORT_OK, ModeAccepted()})
        .QueueRead({PALVEX_PORT_OK, row.answer})
        .QueueRead({PALVEX_PORT_OK, ModeAccepted()});
    CPalvex engine(&port, clock);
    EXPECT_EQ(engine.Load(0), row.expected);
    EXPECT_EQ(engine.IsLoad(), row.loaded);
    std::vector<Bytes> writes;
    for (const FakePort::Call& call : port.CallsTo(Slot::Write)) writes.push_back(call.bytes.Bytes());
    EXPECT_EQ(writes, (std::vector<Bytes>{kReset, kModeIn, kRequest, kModeOut}));
    EXPECT_EQ(port.CountOf(Slot::EndTransfer), 1u);
  }
}

TEST_F(LoadTest, StoresThePayloadAsSent) {
  ScriptPrinter(InfoAnswer(R"({"b":{"c":"d"},"a":"1","z":"2"})"));
  ASSERT_EQ(engine.Load(0), PALVEX_SUCCESS);
  EXPECT_EQ(DeviceText(), R"({"a":"1","b":{"c":"d"},"z":"2"})");
}

// A rejected answer leaves the transaction to wait out its 60000 ms from its start (50 ms).
TEST_F(LoadTest, RejectedAnswerWaitsOutTheRequestTime) {
  ScriptPrinter(WriteAnswer({0x30}));
  EXPECT_EQ(engine.Load(0), PALVEX_ERROR_MALFORMED);
  EXPECT_EQ(WriteTimes(), (std::vector<uint32_t>{0, 0, 50, 60050}));
}

TEST_F(LoadTest, JoinsAMultiBlockAnswerAfterAcknowledgingEachBlock) {
  port.QueueRead({PALVEX_PORT_OK, ModeAccepted()})
      .QueueRead({PALVEX_PORT_OK, InfoAnswer(R"({"FormatName":"QK-Form",)", 0x41)})
      .QueueRead({PALVEX_PORT_OK, InfoAnswer(R"("Model":"TM","Rev":"1"})")})
      .QueueRead({PALVEX_PORT_OK, ModeAccepted()});
  ASSERT_EQ(engine.Load(0), PALVEX_SUCCESS);
  EXPECT_EQ(Writes(), (std::vector<Bytes>{kReset, kModeIn, kRequest, {0x06}, kModeOut}));
  EXPECT_EQ(DeviceText(), kThreeMembers);
}

TEST_F(LoadTest, SecondLoadReplacesTheFirstDocument) {
  ScriptPrinter(InfoAnswer(R"({"First":"1","FormatName":"QK-Form","Rev":"1"})"));
  ASSERT_EQ(engine.Load(0), PALVEX_SUCCESS);
  ScriptPrinter(InfoAnswer(R"({"FormatName":"QK-Form","Rev":"1","Second":"2"})"));
  ASSERT_EQ(engine.Load(0), PALVEX_SUCCESS);
  EXPECT_EQ(DeviceText(), R"({"FormatName":"QK-Form","Rev":"1","Second":"2"})");
}

TEST_F(LoadTest, FailedLoadLeavesNoDocumentAndKeepsTheOthers) {
  ScriptPrinter(InfoAnswer(kThreeMembers));
  ASSERT_EQ(engine.Load(0), PALVEX_SUCCESS);
  ASSERT_EQ(SetValue("Pending", "yes", PALVEX_DOCUMENT_CHANGE), PALVEX_SUCCESS);
  ScriptPrinter(InfoAnswer("not json"));
  EXPECT_EQ(engine.Load(0), PALVEX_ERROR_MALFORMED);
  EXPECT_FALSE(engine.IsLoad());
  EXPECT_EQ(Serialized(Fetch(PALVEX_DOCUMENT_CHANGE)),
            R"({"FormatName":"QK-Form","Pending":"yes","Rev":"1"})");
}

// A port that stays busy for the reset is given up after 5000 ms (the last try at 5100 ms,
// once more than 5000 ms have passed); Load then goes on with the setting mode.
TEST_F(LoadTest, BusyResetIsGivenUpAfter5000Ms) {
  for (int i = 0; i < 52; ++i) port.QueueWrite({PALVEX_PORT_BUSY, 0});
  ScriptPrinter(InfoAnswer(kThreeMembers));
  EXPECT_EQ(engine.Load(0), PALVEX_SUCCESS);
  const std::vector<Bytes> writes = Writes();
  ASSERT_EQ(writes.size(), 52u + 3u);
  EXPECT_EQ(writes[51], kReset);
  EXPECT_EQ(WriteTimes()[51], 5100u);
  EXPECT_EQ(std::vector<Bytes>(writes.begin() + 52, writes.end()),
            (std::vector<Bytes>{kModeIn, kRequest, kModeOut}));
  EXPECT_EQ(WriteTimes()[52], 5100u);
}

// The reset, the exit and the end of the transfer may fail without changing the result.
TEST_F(LoadTest, FailuresAfterTheRequestOrOfTheResetDoNotShow) {
  struct Row {
    const char* name;
    void (*script)(FakePort&);
    std::vector<Bytes> writes;
  };
  const Row rows[] = {
      {"reset not sent",
       [](FakePort& p) { p.QueueStatus(Slot::PrepareSend, PALVEX_PORT_STATE); },
       {kModeIn, kRequest, kModeOut}},
      {"exit refused", [](FakePort&) {}, {kReset, kModeIn, kRequest, kModeOut}},
      {"end of transfer fails",
       [](FakePort& p) { p.QueueStatus(Slot::EndTransfer, PALVEX_PORT_IO_FIRST); },
       {kReset, kModeIn, kRequest, kModeOut}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto clock = MakeVirtualClock();
    FakePort port(clock);
    row.script(port);
    port.QueueRead({PALVEX_PORT_OK, ModeAccepted()})
        .QueueRead({PALVEX_PORT_OK, InfoAnswer(kThreeMembers)})
        .QueueRead({PALVEX_PORT_OK, ModeAnswer({0x31})});
    CPalvex engine(&port, clock);
    EXPECT_EQ(engine.Load(0), PALVEX_SUCCESS);
    EXPECT_TRUE(engine.IsLoad());
    std::vector<Bytes> writes;
    for (const FakePort::Call& call : port.CallsTo(Slot::Write)) writes.push_back(call.bytes.Bytes());
    EXPECT_EQ(writes, row.writes);
  }
}

}  // namespace
}  // namespace exchange
