// Load: the order of the port calls and the bytes sent, the request forms, the failing
// steps and what each leaves in the device document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer_frames.h"
#include "support/document_text.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

using Slot = FakePort::Slot;

const std::string kThreeMembers = R"({"FormatName":"QK-Form","Model":"TM","Rev":"1"})";
const std::string kTwoMembers = R"({"FormatName":"QK-Form","Rev":"1"})";

class LoadTest : public EngineTest {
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
    return DocumentText(Document(PALVEX_DOCUMENT_DEVICE));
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
      {0, kDeviceInfoRequest, DeviceInfoAnswer(kThreeMembers)},
      {1, kDeviceInfoRequestExtended, PrefixedDeviceInfoAnswer(kThreeMembers)},
      {1, kDeviceInfoRequestExtended,
       DeviceInfoAnswer(kThreeMembers)},                         // plain form accepted as well
      {2, kDeviceInfoRequest, DeviceInfoAnswer(kThreeMembers)},  // only 1 means extended
      {255, kDeviceInfoRequest, DeviceInfoAnswer(kThreeMembers)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.extended));
    EngineRig rig;
    rig.port.QueueRead({PALVEX_PORT_OK, ModeAccepted()})
        .QueueRead({PALVEX_PORT_OK, row.answer})
        .QueueRead({PALVEX_PORT_OK, ModeAccepted()});
    EXPECT_RESULT(PALVEX_SUCCESS, rig.engine.Load(row.extended));

    std::vector<Bytes> writes;
    std::vector<Slot> slots;
    for (const FakePort::Call& call : rig.port.Calls()) {
      slots.push_back(call.slot);
      if (call.slot == Slot::Write) writes.push_back(call.bytes.Bytes());
    }
    EXPECT_EQ((std::vector<Bytes>{kReset, kModeIn, row.request, kModeOut}), writes);
    EXPECT_EQ((std::vector<Slot>{Slot::BeginTransfer, Slot::PrepareSend, Slot::Write,
                                 Slot::PrepareSend, Slot::Write, Slot::Read, Slot::PrepareSend,
                                 Slot::Write, Slot::Read, Slot::PrepareSend, Slot::Write,
                                 Slot::Read, Slot::EndTransfer}),
              slots);
    EXPECT_TRUE(rig.engine.IsLoad());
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
    SCOPED_TRACE(PortStatusWithName(row.status));
    EngineRig rig;
    rig.port.QueueStatus(Slot::BeginTransfer, row.status);
    EXPECT_RESULT(row.expected, rig.engine.Load(0));
    ASSERT_EQ(1u, rig.port.Calls().size());
    EXPECT_EQ(Slot::BeginTransfer, rig.port.Calls()[0].slot);
    EXPECT_EQ(0u, rig.Now());
  }
}

TEST_F(LoadTest, WithoutPortObjectDropsTheDeviceDocument) {
  EngineRig portless(EngineRig::On::NoPort);
  IJSONParser* device = nullptr;
  ASSERT_RESULT(PALVEX_SUCCESS, portless.engine.GetJOSNParser(PALVEX_DOCUMENT_DEVICE, &device));
  const std::string model = "Model";
  ASSERT_RESULT(PALVEX_SUCCESS,
                portless.engine.SetValue(model.data(), 5, "X", 1, PALVEX_DOCUMENT_DEVICE));
  ASSERT_TRUE(portless.engine.IsLoad());

  EXPECT_RESULT(PALVEX_ERROR_NO_PORT, portless.engine.Load(0));
  EXPECT_FALSE(portless.engine.IsLoad());
  // A fresh fetch creates a new default document: the old one is gone.
  ASSERT_RESULT(PALVEX_SUCCESS, portless.engine.GetJOSNParser(PALVEX_DOCUMENT_DEVICE, &device));
  EXPECT_EQ(kTwoMembers, DocumentText(device));
  EXPECT_EQ(0u, portless.Now());
}

TEST_F(LoadTest, RefusedEntrySkipsTheRequestButLeavesTheMode) {
  port.QueueRead({PALVEX_PORT_OK, ModeAnswer({0x31})}).QueueRead({PALVEX_PORT_OK, ModeAccepted()});
  EXPECT_RESULT(PALVEX_ERROR_MODE_REFUSED, engine.Load(0));
  EXPECT_EQ((std::vector<Bytes>{kReset, kModeIn, kModeOut}), Writes());
  EXPECT_EQ(Slot::EndTransfer, port.Calls().back().slot);
  EXPECT_FALSE(engine.IsLoad());
}

// ModeIn's three unanswered attempts end at 15450 ms; the exit follows at once.
TEST_F(LoadTest, SilentPrinterFailsModeInAndStillSendsTheExit) {
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, engine.Load(0));
  EXPECT_EQ((std::vector<Bytes>{kReset, kModeIn, kModeIn, kModeIn, kModeOut}), Writes());
  EXPECT_EQ(15450u, WriteTimes().back());
  EXPECT_EQ(Slot::EndTransfer, port.Calls().back().slot);
}

// The request goes out at 50 ms; its receive reads until more than 60000 ms have passed
// (the last read 60100 ms after it began at 100 ms), so the exit goes out at 60200 ms.
TEST_F(LoadTest, UnansweredRequestTimesOutAfter60000MsAndStillSendsTheExit) {
  port.QueueRead({PALVEX_PORT_OK, ModeAccepted()});
  EXPECT_RESULT(PALVEX_ERROR_TIMEOUT, engine.Load(0));
  EXPECT_EQ((std::vector<Bytes>{kReset, kModeIn, kDeviceInfoRequest, kModeOut}), Writes());
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 50, 60200}), WriteTimes());
  // The exit is not answered either: its 15000 ms run out before the transfer ends.
  EXPECT_EQ(Slot::EndTransfer, port.Calls().back().slot);
  EXPECT_EQ(60200u + 15150u, port.Calls().back().atMs);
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
      {"three members", DeviceInfoAnswer(kThreeMembers), PALVEX_SUCCESS, true},
      {"two members", DeviceInfoAnswer(kTwoMembers), PALVEX_SUCCESS, false},
      {"trailing bytes", DeviceInfoAnswer(kThreeMembers + "  xyz"), PALVEX_SUCCESS, true},
      {"no payload", DeviceInfoAnswer(""), PALVEX_ERROR_NO_DATA, false},
      {"not JSON", DeviceInfoAnswer("{\"a\":"), PALVEX_ERROR_MALFORMED, false},
      {"not an object", DeviceInfoAnswer("[1,2,3]"), PALVEX_ERROR_MALFORMED, false},
      {"wrong frame", WriteAnswer("0"), PALVEX_ERROR_MALFORMED, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineRig rig;
    rig.port.QueueRead({PALVEX_PORT_OK, ModeAccepted()})
        .QueueRead({PALVEX_PORT_OK, row.answer})
        .QueueRead({PALVEX_PORT_OK, ModeAccepted()});
    EXPECT_RESULT(row.expected, rig.engine.Load(0));
    EXPECT_EQ(row.loaded, rig.engine.IsLoad());
    std::vector<Bytes> writes;
    for (const FakePort::Call& call : rig.port.CallsTo(Slot::Write))
      writes.push_back(call.bytes.Bytes());
    EXPECT_EQ((std::vector<Bytes>{kReset, kModeIn, kDeviceInfoRequest, kModeOut}), writes);
    EXPECT_EQ(1u, rig.port.CountOf(Slot::EndTransfer));
  }
}

TEST_F(LoadTest, StoresThePayloadAsSent) {
  ScriptPrinter(DeviceInfoAnswer(R"({"b":{"c":"d"},"a":"1","z":"2"})"));
  ASSERT_RESULT(PALVEX_SUCCESS, engine.Load(0));
  EXPECT_EQ(R"({"a":"1","b":{"c":"d"},"z":"2"})", DeviceText());
}

// A rejected answer leaves the transaction to wait out its 60000 ms from its start (50 ms).
TEST_F(LoadTest, RejectedAnswerWaitsOutTheRequestTime) {
  ScriptPrinter(WriteAnswer("0"));
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, engine.Load(0));
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 50, 60050}), WriteTimes());
}

TEST_F(LoadTest, JoinsAMultiBlockAnswerAfterAcknowledgingEachBlock) {
  port.QueueRead({PALVEX_PORT_OK, ModeAccepted()})
      .QueueRead({PALVEX_PORT_OK, DeviceInfoAnswer(R"({"FormatName":"QK-Form",)", 0x41)})
      .QueueRead({PALVEX_PORT_OK, DeviceInfoAnswer(R"("Model":"TM","Rev":"1"})")})
      .QueueRead({PALVEX_PORT_OK, ModeAccepted()});
  ASSERT_RESULT(PALVEX_SUCCESS, engine.Load(0));
  EXPECT_EQ((std::vector<Bytes>{kReset, kModeIn, kDeviceInfoRequest, {0x06}, kModeOut}), Writes());
  EXPECT_EQ(kThreeMembers, DeviceText());
}

TEST_F(LoadTest, SecondLoadReplacesTheFirstDocument) {
  ScriptPrinter(DeviceInfoAnswer(R"({"First":"1","FormatName":"QK-Form","Rev":"1"})"));
  ASSERT_RESULT(PALVEX_SUCCESS, engine.Load(0));
  ScriptPrinter(DeviceInfoAnswer(R"({"FormatName":"QK-Form","Rev":"1","Second":"2"})"));
  ASSERT_RESULT(PALVEX_SUCCESS, engine.Load(0));
  EXPECT_EQ(R"({"FormatName":"QK-Form","Rev":"1","Second":"2"})", DeviceText());
}

TEST_F(LoadTest, FailedLoadLeavesNoDocumentAndKeepsTheOthers) {
  ScriptPrinter(DeviceInfoAnswer(kThreeMembers));
  ASSERT_RESULT(PALVEX_SUCCESS, engine.Load(0));
  ASSERT_RESULT(PALVEX_SUCCESS, SetValue("Pending", "yes", PALVEX_DOCUMENT_CHANGE));
  ScriptPrinter(DeviceInfoAnswer("not json"));
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, engine.Load(0));
  EXPECT_FALSE(engine.IsLoad());
  EXPECT_EQ(R"({"FormatName":"QK-Form","Pending":"yes","Rev":"1"})",
            DocumentText(Document(PALVEX_DOCUMENT_CHANGE)));
}

// A port that stays busy for the reset is given up after 5000 ms (the last try at 5100 ms,
// once more than 5000 ms have passed); Load then goes on with the setting mode.
TEST_F(LoadTest, BusyResetIsGivenUpAfter5000Ms) {
  for (int i = 0; i < 52; ++i) port.QueueWrite({PALVEX_PORT_BUSY, 0});
  ScriptPrinter(DeviceInfoAnswer(kThreeMembers));
  EXPECT_RESULT(PALVEX_SUCCESS, engine.Load(0));
  const std::vector<Bytes> writes = Writes();
  ASSERT_EQ(52u + 3u, writes.size());
  EXPECT_EQ(kReset, writes[51]);
  EXPECT_EQ(5100u, WriteTimes()[51]);
  EXPECT_EQ((std::vector<Bytes>{kModeIn, kDeviceInfoRequest, kModeOut}),
            std::vector<Bytes>(writes.begin() + 52, writes.end()));
  EXPECT_EQ(5100u, WriteTimes()[52]);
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
       {kModeIn, kDeviceInfoRequest, kModeOut}},
      {"exit refused", [](FakePort&) {}, {kReset, kModeIn, kDeviceInfoRequest, kModeOut}},
      {"end of transfer fails",
       [](FakePort& p) { p.QueueStatus(Slot::EndTransfer, PALVEX_PORT_IO_FIRST); },
       {kReset, kModeIn, kDeviceInfoRequest, kModeOut}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineRig rig;
    row.script(rig.port);
    rig.port.QueueRead({PALVEX_PORT_OK, ModeAccepted()})
        .QueueRead({PALVEX_PORT_OK, DeviceInfoAnswer(kThreeMembers)})
        .QueueRead({PALVEX_PORT_OK, ModeAnswer({0x31})});
    EXPECT_RESULT(PALVEX_SUCCESS, rig.engine.Load(0));
    EXPECT_TRUE(rig.engine.IsLoad());
    std::vector<Bytes> writes;
    for (const FakePort::Call& call : rig.port.CallsTo(Slot::Write))
      writes.push_back(call.bytes.Bytes());
    EXPECT_EQ(row.writes, writes);
  }
}

}  // namespace
