// GetValueLength, GetValue and SetValue: argument tests, the needed size, the caller's
// buffer, and which document each operation reads or writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "answer_frames.h"
#include "support/document_text.h"
#include "support/engine_rig.h"

namespace {

using Slot = FakePort::Slot;

constexpr uint32_t kUntouched = 0xA5A5A5A5u;
constexpr char kGuard = '\x5A';

class ValuesTest : public EngineTest {
 protected:
  // A loaded device document: a five-byte value, an empty one, one with a zero byte in
  // its middle, a number and a nested object.
  void SetUp() override {
    const std::string text =
        R"({"FormatName":"QK-Form","Rev":"1","Model":"ABCDE","Empty":"","Num":5,)"
        R"("Obj":{"Inner":"xy"}})";
    ASSERT_EQ(Document(PALVEX_DOCUMENT_DEVICE)
                  ->Parse(reinterpret_cast<const uint8_t*>(text.data()),
                          static_cast<uint32_t>(text.size())),
              PALVEX_SUCCESS);
    const std::string withZero("ab\0cd", 5);
    ASSERT_EQ(SetValue("Zero", withZero, PALVEX_DOCUMENT_DEVICE), PALVEX_SUCCESS);
    ASSERT_TRUE(engine.IsLoad());
  }

  int32_t Length(const std::string& key, uint32_t* length) {
    return engine.GetValueLength(key.data(), static_cast<uint32_t>(key.size()), length);
  }
  /// GetValue into `size` bytes of a larger buffer whose bytes all start as kGuard.
  int32_t Value(const std::string& key, uint32_t size, std::string& buffer) {
    buffer.assign(size + 4, kGuard);
    return engine.GetValue(key.data(), static_cast<uint32_t>(key.size()), &buffer[0], size);
  }
  std::string DeviceValue(const std::string& key) {
    std::string buffer;
    if (Value(key, 64, buffer) != PALVEX_SUCCESS) return "<none>";
    return std::string(buffer.c_str());
  }
};

TEST_F(ValuesTest, LengthOfValuesByPath) {
  struct Row {
    const char* key;
    int32_t expected;
    uint32_t length;
  };
  const Row rows[] = {
      {"Model", PALVEX_SUCCESS, 6},
      {"Empty", PALVEX_SUCCESS, 0},  // an empty value leaves 0
      {"Zero", PALVEX_SUCCESS, 6},   // every byte counts, the zero byte too
      {"Obj/Inner", PALVEX_SUCCESS, 3},
      {"Obj/Inner/", PALVEX_SUCCESS, 3},  // one "/" at the end is ignored
      {"Missing", PALVEX_ERROR_NOT_FOUND, 0},
      {"/Model", PALVEX_ERROR_NOT_FOUND, 0},
      {"Obj//Inner", PALVEX_ERROR_NOT_FOUND, 0},
      {"Num", PALVEX_ERROR_INVALID_ARGUMENT, 0},
      {"Obj", PALVEX_ERROR_INVALID_ARGUMENT, 0},
      {"Model/x", PALVEX_ERROR_INVALID_ARGUMENT, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    uint32_t length = kUntouched;
    EXPECT_EQ(Length(row.key, &length), row.expected);
    EXPECT_EQ(length, row.length);
  }
}

TEST_F(ValuesTest, LengthArgumentTestsTouchNothing) {
  uint32_t length = kUntouched;
  EXPECT_EQ(engine.GetValueLength(nullptr, 5, &length), PALVEX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(engine.GetValueLength("Model", 0, &length), PALVEX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(length, kUntouched);
  EXPECT_EQ(engine.GetValueLength("Model", 5, nullptr), PALVEX_ERROR_INVALID_ARGUMENT);
}

TEST_F(ValuesTest, ValueIntoBuffersOfEverySize) {
  struct Row {
    const char* key;
    uint32_t size;
    int32_t expected;
    std::string content;  // the first `size` bytes afterwards
  };
  const Row rows[] = {
      {"Model", 6, PALVEX_SUCCESS, std::string("ABCDE\0", 6)},
      {"Model", 9, PALVEX_SUCCESS, std::string("ABCDE\0\0\0\0", 9)},
      {"Model", 5, PALVEX_ERROR_BUFFER_TOO_SMALL, std::string(5, '\0')},
      {"Model", 0, PALVEX_ERROR_BUFFER_TOO_SMALL, ""},
      {"Empty", 0, PALVEX_ERROR_BUFFER_TOO_SMALL, ""},
      {"Empty", 1, PALVEX_SUCCESS, std::string(1, '\0')},
      // Only the bytes before the first zero byte are delivered.
      {"Zero", 6, PALVEX_SUCCESS, std::string("ab\0\0\0\0", 6)},
      {"Zero", 5, PALVEX_ERROR_BUFFER_TOO_SMALL, std::string(5, '\0')},
      {"Obj/Inner", 3, PALVEX_SUCCESS, std::string("xy\0", 3)},
      {"Missing", 4, PALVEX_ERROR_NOT_FOUND, std::string(4, '\0')},
      {"Num", 4, PALVEX_ERROR_INVALID_ARGUMENT, std::string(4, '\0')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " " + std::to_string(row.size));
    std::string buffer;
    EXPECT_EQ(Value(row.key, row.size, buffer), row.expected);
    EXPECT_EQ(buffer.substr(0, row.size), row.content);
    EXPECT_EQ(buffer.substr(row.size), std::string(4, kGuard));  // nothing past the size
  }
}

TEST_F(ValuesTest, ValueArgumentTests) {
  std::string buffer(8, kGuard);
  EXPECT_EQ(engine.GetValue(nullptr, 5, &buffer[0], 8), PALVEX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(buffer, std::string(8, kGuard));
  EXPECT_EQ(engine.GetValue("Model", 5, nullptr, 8), PALVEX_ERROR_INVALID_ARGUMENT);
  // A key length of 0 is refused by the lookup, after the buffer was cleared.
  EXPECT_EQ(engine.GetValue("Model", 0, &buffer[0], 8), PALVEX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(buffer, std::string(8, '\0'));
}

// Exactly keyLength bytes are the key; what follows in memory is not read.
TEST_F(ValuesTest, KeyIsReadExactlyKeyLengthBytes) {
  const char key[] = {'M', 'o', 'd', 'e', 'l', 'X', 'Y', 'Z'};
  uint32_t length = 0;
  EXPECT_EQ(engine.GetValueLength(key, 5, &length), PALVEX_SUCCESS);
  EXPECT_EQ(length, 6u);
  char buffer[8];
  EXPECT_EQ(engine.GetValue(key, 5, buffer, sizeof buffer), PALVEX_SUCCESS);
  EXPECT_STREQ(buffer, "ABCDE");
  EXPECT_EQ(engine.GetValueLength(key, 6, &length), PALVEX_ERROR_NOT_FOUND);
}

TEST_F(ValuesTest, ReadsNeedLoadedDeviceInformation) {
  engine.Unload();
  uint32_t length = kUntouched;
  EXPECT_EQ(Length("Model", &length), PALVEX_ERROR_NO_DATA);
  EXPECT_EQ(length, 0u);
  std::string buffer;
  EXPECT_EQ(Value("Model", 6, buffer), PALVEX_ERROR_NO_DATA);
  EXPECT_EQ(buffer.substr(0, 6), std::string(6, '\0'));
  // The default document holds only two members: still not loaded.
  Document(PALVEX_DOCUMENT_DEVICE);
  EXPECT_EQ(Length("Rev", &length), PALVEX_ERROR_NO_DATA);
}

TEST_F(ValuesTest, SetValueWritesTheDocumentOfItsKind) {
  ASSERT_EQ(SetValue("Model", "NEW", PALVEX_DOCUMENT_CHANGE), PALVEX_SUCCESS);
  EXPECT_EQ(DeviceValue("Model"), "ABCDE");
  EXPECT_EQ(DocumentText(Document(PALVEX_DOCUMENT_CHANGE)),
            R"({"FormatName":"QK-Form","Model":"NEW","Rev":"1"})");

  ASSERT_EQ(SetValue("Model", "NEW", PALVEX_DOCUMENT_DEVICE), PALVEX_SUCCESS);  // replaced
  EXPECT_EQ(DeviceValue("Model"), "NEW");
  ASSERT_EQ(SetValue("Obj/Deep/Er", "z", PALVEX_DOCUMENT_DEVICE), PALVEX_SUCCESS);  // created
  EXPECT_EQ(DeviceValue("Obj/Deep/Er"), "z");
  EXPECT_EQ(DeviceValue("Obj/Inner"), "xy");
}

TEST_F(ValuesTest, ScratchHoldsOnlyTheLastValue) {
  IJSONParser* scratch = nullptr;
  ASSERT_EQ(engine.GetJOSNParser(PALVEX_DOCUMENT_SCRATCH, &scratch), PALVEX_SUCCESS);
  ASSERT_EQ(SetValue("First", "1", PALVEX_DOCUMENT_SCRATCH), PALVEX_SUCCESS);
  ASSERT_EQ(SetValue("Second", "2", PALVEX_DOCUMENT_SCRATCH), PALVEX_SUCCESS);
  EXPECT_EQ(DocumentText(scratch), R"({"Second":"2"})");
}

TEST_F(ValuesTest, SetValueOutcomes) {
  struct Row {
    const char* name;
    std::string key;
    std::string value;
    int32_t expected;
    std::string after;  // the device value at the key afterwards
  };
  const Row rows[] = {
      {"empty value replaces", "Model", "", PALVEX_SUCCESS, ""},
      {"new member", "Fresh", "v", PALVEX_SUCCESS, "v"},
      {"value with zero byte", "Bin", std::string("a\0b", 3), PALVEX_SUCCESS, "a"},
      {"number is not overwritten", "Num", "v", PALVEX_ERROR_INVALID_ARGUMENT, "<none>"},
      {"object is not overwritten", "Obj", "v", PALVEX_ERROR_INVALID_ARGUMENT, "<none>"},
      {"path through a string", "Model/x", "v", PALVEX_ERROR_INVALID_ARGUMENT, "<none>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SetValue(row.key, row.value, PALVEX_DOCUMENT_DEVICE), row.expected);
    EXPECT_EQ(DeviceValue(row.key), row.after);
  }
  uint32_t length = 0;
  ASSERT_EQ(Length("Bin", &length), PALVEX_SUCCESS);
  EXPECT_EQ(length, 4u);
}

TEST_F(ValuesTest, SetValueRefusalsChangeNoDocument) {
  const std::string before = DocumentText(Document(PALVEX_DOCUMENT_DEVICE));
  EXPECT_EQ(engine.SetValue(nullptr, 1, "v", 1, PALVEX_DOCUMENT_DEVICE),
            PALVEX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(engine.SetValue("k", 1, nullptr, 1, PALVEX_DOCUMENT_DEVICE),
            PALVEX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(engine.SetValue("k", 0, "v", 1, PALVEX_DOCUMENT_DEVICE),
            PALVEX_ERROR_INVALID_ARGUMENT);
  for (uint32_t kind : {3u, 0xFFFFFFFFu}) {
    EXPECT_EQ(engine.SetValue("k", 1, "v", 1, kind), PALVEX_ERROR_INVALID_ARGUMENT) << kind;
  }
  EXPECT_EQ(DocumentText(Document(PALVEX_DOCUMENT_DEVICE)), before);
}

TEST_F(ValuesTest, NoValueOperationTalksToThePrinter) {
  uint32_t length = 0;
  Length("Model", &length);
  std::string buffer;
  Value("Model", 8, buffer);
  SetValue("Model", "x", PALVEX_DOCUMENT_CHANGE);
  EXPECT_TRUE(port.Calls().empty());
}

}  // namespace
