// SetDeviceInfo: the argument tests before anything is touched, the command around the
// document's JSON text, the printer's answer, and the change document that is discarded
// on every path once the call got that far.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer_frames.h"
#include "support/document_text.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

using Slot = FakePort::Slot;

const std::string kDefaults = R"({"FormatName":"QK-Form","Rev":"1"})";
const std::string kChange = R"({"FormatName":"QK-Form","Model":"X","Rev":"1"})";

class SetDeviceInfoTest : public EngineTest {
 protected:
  /// A device document exists (the default one), so kind 1 is admitted.
  void HaveDeviceDocument() { Document(PALVEX_DOCUMENT_DEVICE); }
};

TEST_F(SetDeviceInfoTest, WithoutPortObjectTouchesNoDocument) {
  EngineRig portless(EngineRig::On::NoPort);
  IJSONParser* change = nullptr;
  ASSERT_RESULT(PALVEX_SUCCESS, portless.engine.GetJOSNParser(PALVEX_DOCUMENT_CHANGE, &change));
  ASSERT_RESULT(PALVEX_SUCCESS,
                portless.engine.SetValue("Model", 5, "X", 1, PALVEX_DOCUMENT_CHANGE));
  for (uint32_t kind : {0u, 1u, 2u}) {
    EXPECT_RESULT(PALVEX_ERROR_NO_PORT, portless.engine.SetDeviceInfo(kind)) << kind;
  }
  EXPECT_FALSE(portless.engine.IsLoad());
  EXPECT_EQ(kChange, DocumentText(change));  // the change document is kept
  EXPECT_EQ(0u, portless.Now());
}

// Kind 0 always, kind 1 only with a device document, nothing above.
TEST_F(SetDeviceInfoTest, KindOutOfRangeSendsNothingAndKeepsTheChange) {
  ASSERT_RESULT(PALVEX_SUCCESS, SetValue("Model", "X", PALVEX_DOCUMENT_CHANGE));
  IJSONParser* change = Document(PALVEX_DOCUMENT_CHANGE);
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, engine.SetDeviceInfo(PALVEX_DOCUMENT_CHANGE));
  HaveDeviceDocument();
  ASSERT_RESULT(PALVEX_SUCCESS, SetValue("Extra", "1", PALVEX_DOCUMENT_DEVICE));
  ASSERT_TRUE(engine.IsLoad());
  for (uint32_t kind : {2u, 3u, 0xFFFFFFFFu}) {
    EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, engine.SetDeviceInfo(kind)) << kind;
  }
  EXPECT_TRUE(port.Calls().empty());
  EXPECT_EQ(kChange, DocumentText(change));
  EXPECT_EQ(0u, Now());
}

// Every outcome past the argument tests discards the change document.
TEST_F(SetDeviceInfoTest, SendsTheChangeDocumentOnceWhateverTheAnswer) {
  struct Row {
    const char* name;
    void (*script)(FakePort&);
    int32_t expected;
    uint32_t endsAtMs;
  };
  const Row rows[] = {
      {"accepted",
       [](FakePort& p) {
         p.QueueRead({PALVEX_PORT_OK, WriteAnswer("0")});
       },
       PALVEX_SUCCESS, 50},
      {"accepted, more data",
       [](FakePort& p) {
         p.QueueRead({PALVEX_PORT_OK, WriteAnswer("0A")});
       },
       PALVEX_SUCCESS, 50},
      {"refused",
       [](FakePort& p) {
         p.QueueRead({PALVEX_PORT_OK, WriteAnswer("1")});
       },
       PALVEX_ERROR_WRITE_REFUSED, 50},
      {"no data",
       [](FakePort& p) {
         p.QueueRead({PALVEX_PORT_OK, WriteAnswer("")});
       },
       PALVEX_ERROR_NO_DATA, 50},
      // Rejected frames wait out the 50000 ms from the transaction's start.
      {"wrong frame",
       [](FakePort& p) {
         p.QueueRead({PALVEX_PORT_OK, DeviceInfoAnswer("{}")});
       },
       PALVEX_ERROR_MALFORMED, 50000},
      // Reads until more than 50000 ms have passed since the receive began at 50 ms.
      {"silent", [](FakePort&) {}, PALVEX_ERROR_TIMEOUT, 50150},
      {"port failure",
       [](FakePort& p) {
         p.QueueWrite({PALVEX_PORT_IO_FIRST, 0});
       },
       PALVEX_ERROR_PORT_IO, 50000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineRig rig;
    row.script(rig.port);
    IJSONParser* device = nullptr;
    ASSERT_RESULT(PALVEX_SUCCESS, rig.engine.GetJOSNParser(PALVEX_DOCUMENT_DEVICE, &device));
    ASSERT_RESULT(PALVEX_SUCCESS, rig.engine.SetValue("Model", 5, "X", 1, PALVEX_DOCUMENT_CHANGE));

    EXPECT_RESULT(row.expected, rig.engine.SetDeviceInfo(PALVEX_DOCUMENT_CHANGE));
    ASSERT_GE(rig.port.CountOf(Slot::Write), 1u);
    EXPECT_EQ(DeviceInfoWriteCommand(kChange), rig.port.CallsTo(Slot::Write)[0].bytes.Bytes());
    EXPECT_EQ(row.endsAtMs, rig.Now());

    // The next fetch starts a new change document; the device document is untouched.
    IJSONParser* change = nullptr;
    ASSERT_RESULT(PALVEX_SUCCESS, rig.engine.GetJOSNParser(PALVEX_DOCUMENT_CHANGE, &change));
    EXPECT_EQ(kDefaults, DocumentText(change));
    EXPECT_EQ(kDefaults, DocumentText(device));
  }
}

// Kind 0 on an engine without device information sends the default document it creates,
// which stays.
TEST_F(SetDeviceInfoTest, DeviceDocumentIsCreatedSentAndKept) {
  port.QueueRead({PALVEX_PORT_OK, WriteAnswer("0")});
  EXPECT_RESULT(PALVEX_SUCCESS, engine.SetDeviceInfo(PALVEX_DOCUMENT_DEVICE));
  EXPECT_EQ(std::vector<Bytes>{DeviceInfoWriteCommand(kDefaults)}, Writes());
  EXPECT_EQ(kDefaults, DocumentText(Document(PALVEX_DOCUMENT_DEVICE)));
  // Sending it again needs no new fetch: it is still there and still the same.
  port.QueueRead({PALVEX_PORT_OK, WriteAnswer("1")});
  EXPECT_RESULT(PALVEX_ERROR_WRITE_REFUSED, engine.SetDeviceInfo(PALVEX_DOCUMENT_DEVICE));
  EXPECT_EQ(DeviceInfoWriteCommand(kDefaults), Writes().back());
}

// Only kind 1 discards the change document: sending kind 0 keeps it, whatever the answer.
TEST_F(SetDeviceInfoTest, SendingTheDeviceDocumentKeepsTheChangeDocument) {
  struct Row {
    const char* name;
    void (*script)(FakePort&);
    int32_t expected;
  };
  const Row rows[] = {
      {"accepted",
       [](FakePort& p) {
         p.QueueRead({PALVEX_PORT_OK, WriteAnswer("0")});
       },
       PALVEX_SUCCESS},
      {"refused",
       [](FakePort& p) {
         p.QueueRead({PALVEX_PORT_OK, WriteAnswer("1")});
       },
       PALVEX_ERROR_WRITE_REFUSED},
      {"silent", [](FakePort&) {}, PALVEX_ERROR_TIMEOUT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineRig rig;
    row.script(rig.port);
    ASSERT_RESULT(PALVEX_SUCCESS, rig.engine.SetValue("Model", 5, "X", 1, PALVEX_DOCUMENT_CHANGE));
    IJSONParser* change = nullptr;
    ASSERT_RESULT(PALVEX_SUCCESS, rig.engine.GetJOSNParser(PALVEX_DOCUMENT_CHANGE, &change));

    EXPECT_RESULT(row.expected, rig.engine.SetDeviceInfo(PALVEX_DOCUMENT_DEVICE));
    EXPECT_EQ(DeviceInfoWriteCommand(kDefaults), rig.port.CallsTo(Slot::Write)[0].bytes.Bytes());
    IJSONParser* again = nullptr;
    ASSERT_RESULT(PALVEX_SUCCESS, rig.engine.GetJOSNParser(PALVEX_DOCUMENT_CHANGE, &again));
    EXPECT_EQ(change, again);
    EXPECT_EQ(kChange, DocumentText(again));
  }
}

TEST_F(SetDeviceInfoTest, EmptyDocumentIsNotSent) {
  Document(PALVEX_DOCUMENT_DEVICE)->Clear();
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, engine.SetDeviceInfo(PALVEX_DOCUMENT_DEVICE));
  EXPECT_TRUE(port.Calls().empty());
  EXPECT_EQ(0u, Now());
}

// The 4-byte length field holds the text's length + 2, least significant byte first.
TEST_F(SetDeviceInfoTest, LengthFieldCountsFunctionParameterAndText) {
  HaveDeviceDocument();
  const std::string value(300, 'v');
  ASSERT_RESULT(PALVEX_SUCCESS, SetValue("Long", value, PALVEX_DOCUMENT_CHANGE));
  port.QueueRead({PALVEX_PORT_OK, WriteAnswer("0")});
  ASSERT_RESULT(PALVEX_SUCCESS, engine.SetDeviceInfo(PALVEX_DOCUMENT_CHANGE));
  const std::string text = R"({"FormatName":"QK-Form","Long":")" + value + R"(","Rev":"1"})";
  ASSERT_EQ(1u, Writes().size());
  const Bytes sent = Writes()[0];
  ASSERT_EQ(text.size() + 9, sent.size());
  const uint32_t field =
      sent[3] | sent[4] << 8 | sent[5] << 16 | static_cast<uint32_t>(sent[6]) << 24;
  EXPECT_EQ(field, text.size() + 2);
  EXPECT_EQ(sent, DeviceInfoWriteCommand(text));
}

// No setting-mode commands and no transfer calls around the write.
TEST_F(SetDeviceInfoTest, SendsOnlyTheWriteCommand) {
  HaveDeviceDocument();
  port.QueueRead({PALVEX_PORT_OK, WriteAnswer("0")});
  ASSERT_RESULT(PALVEX_SUCCESS, engine.SetDeviceInfo(PALVEX_DOCUMENT_CHANGE));
  EXPECT_EQ((std::vector<Slot>{Slot::PrepareSend, Slot::Write, Slot::Read}), Slots());
}

}  // namespace
