// GetValueLength, GetValue and SetValue: argument tests, the needed size, the caller's
// buffer, and which document each operation reads or writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "answer_frames.h"
#include "support/document_text.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

using Slot = FakePort::Slot;

// Stands for a length the call never wrote. It is unlike any length expected here, so a test can
// tell an output left alone from one set to 0.
constexpr uint32_t kUntouched = 0xA5A5A5A5u;
// Differs from the zero byte with which GetValue clears the buffer and from every character the
// tests expect back, so a byte still holding it was not written.
constexpr char kGuard = '\x5A';

// Starts each test with a filled device document, put there by Parse and SetValue instead of a
// Load from a printer. The helpers pass a key's size without its terminator, as the engine takes
// keys by length.
class ValuesTest : public EngineTest {
 protected:
  // A loaded device document: a five-byte value, an empty one, one with a zero byte in
  // its middle, a number and a nested object.
  void SetUp() override {
    // Six members, more than the two of the default document, so that the engine counts the device
    // information as loaded.
    const std::string text =
        R"({"FormatName":"QK-Form","Rev":"1","Model":"ABCDE","Empty":"","Num":5,)"
        R"("Obj":{"Inner":"xy"}})";
    ASSERT_RESULT(PALVEX_SUCCESS, Document(PALVEX_DOCUMENT_DEVICE)
                                      ->Parse(reinterpret_cast<const uint8_t*>(text.data()),
                                              static_cast<uint32_t>(text.size())));
    // The explicit length 5 keeps the bytes after the zero byte; built from the bare literal, the
    // string would end at "ab".
    const std::string withZero("ab\0cd", 5);
    ASSERT_RESULT(PALVEX_SUCCESS, SetValue("Zero", withZero, PALVEX_DOCUMENT_DEVICE));
    // Without this state every read below would end with PALVEX_ERROR_NO_DATA, so the test stops
    // here if it is not reached.
    ASSERT_TRUE(engine.IsLoad());
  }

  int32_t Length(const std::string& key, uint32_t* length) {
    return engine.GetValueLength(key.data(), static_cast<uint32_t>(key.size()), length);
  }
  /// GetValue into `size` bytes of a larger buffer whose bytes all start as kGuard.
  int32_t Value(const std::string& key, uint32_t size, std::string& buffer) {
    // The four extra bytes show a write past `size`. They also keep &buffer[0] a real address when
    // `size` is 0, so a refusal then comes from the size and not from a null pointer.
    buffer.assign(size + 4, kGuard);
    return engine.GetValue(key.data(), static_cast<uint32_t>(key.size()), &buffer[0], size);
  }
  std::string DeviceValue(const std::string& key) {
    std::string buffer;
    if (Value(key, 64, buffer) != PALVEX_SUCCESS) return "<none>";
    return std::string(buffer.c_str());
  }
};

// The length includes room for a terminator: "ABCDE" gives 5 + 1 = 6. An empty value is the
// exception and gives 0, not 1. A failed lookup also leaves 0, so the return code alone tells an
// empty value from a missing one.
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
    // Set anew for each row, so an expected 0 must have been written by this very call.
    uint32_t length = kUntouched;
    EXPECT_RESULT(row.expected, Length(row.key, &length));
    EXPECT_EQ(row.length, length);
  }
}

// A null key or a key length of 0 is refused before the output is touched, unlike a missing key,
// which sets the length to 0.
TEST_F(ValuesTest, LengthArgumentTestsTouchNothing) {
  uint32_t length = kUntouched;
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, engine.GetValueLength(nullptr, 5, &length));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, engine.GetValueLength("Model", 0, &length));
  EXPECT_EQ(kUntouched, length);
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, engine.GetValueLength("Model", 5, nullptr));
}

// A value needs its full length plus a terminator, or nothing of it is delivered: "ABCDE" in 5
// bytes fails and leaves five zero bytes, not a cut text. "Empty" needs 1 byte although
// GetValueLength reports 0 for it, and "Zero" needs 6 although just "ab" arrives.
TEST_F(ValuesTest, ValueIntoBuffersOfEverySize) {
  struct Row {
    const char* key;
    uint32_t size;
    int32_t expected;
    std::string content;  // the first `size` bytes afterwards
  };
  // Contents are built with a count because the zero bytes in them are part of what is compared.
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
    EXPECT_RESULT(row.expected, Value(row.key, row.size, buffer));
    EXPECT_EQ(row.content, buffer.substr(0, row.size));
    EXPECT_EQ(std::string(4, kGuard), buffer.substr(row.size));  // nothing past the size
  }
}

TEST_F(ValuesTest, ValueArgumentTests) {
  std::string buffer(8, kGuard);
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, engine.GetValue(nullptr, 5, &buffer[0], 8));
  // The null key is refused before the buffer is cleared, so the guard bytes are still there.
  EXPECT_EQ(std::string(8, kGuard), buffer);
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, engine.GetValue("Model", 5, nullptr, 8));
  // A key length of 0 is refused by the lookup, after the buffer was cleared.
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, engine.GetValue("Model", 0, &buffer[0], 8));
  EXPECT_EQ(std::string(8, '\0'), buffer);
}

// Exactly keyLength bytes are the key; what follows in memory is not read.
TEST_F(ValuesTest, KeyIsReadExactlyKeyLengthBytes) {
  // Has no terminator, so the key can end nowhere but at the given length.
  const char key[] = {'M', 'o', 'd', 'e', 'l', 'X', 'Y', 'Z'};
  uint32_t length = 0;
  EXPECT_RESULT(PALVEX_SUCCESS, engine.GetValueLength(key, 5, &length));
  EXPECT_EQ(6u, length);
  char buffer[8];
  EXPECT_RESULT(PALVEX_SUCCESS, engine.GetValue(key, 5, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "ABCDE");
  // Six bytes make the key "ModelX", which the document does not hold.
  EXPECT_RESULT(PALVEX_ERROR_NOT_FOUND, engine.GetValueLength(key, 6, &length));
}

// Missing device information is not treated like a bad argument: the length is set to 0 and the
// buffer is cleared before PALVEX_ERROR_NO_DATA comes back.
TEST_F(ValuesTest, ReadsNeedLoadedDeviceInformation) {
  engine.Unload();
  uint32_t length = kUntouched;
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, Length("Model", &length));
  EXPECT_EQ(0u, length);
  std::string buffer;
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, Value("Model", 6, buffer));
  EXPECT_EQ(std::string(6, '\0'), buffer.substr(0, 6));
  // The default document holds only two members: still not loaded.
  Document(PALVEX_DOCUMENT_DEVICE);
  // The answer is PALVEX_ERROR_NO_DATA and not PALVEX_ERROR_NOT_FOUND, because the loaded state
  // decides before any key does.
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, Length("Rev", &length));
}

// A write to the change document must not show in device reads. That document also carries
// FormatName and Rev beside the member written, and its text lists the members by name, not in the
// order of writing.
TEST_F(ValuesTest, SetValueWritesTheDocumentOfItsKind) {
  ASSERT_RESULT(PALVEX_SUCCESS, SetValue("Model", "NEW", PALVEX_DOCUMENT_CHANGE));
  EXPECT_EQ("ABCDE", DeviceValue("Model"));
  EXPECT_EQ(R"({"FormatName":"QK-Form","Model":"NEW","Rev":"1"})",
            DocumentText(Document(PALVEX_DOCUMENT_CHANGE)));

  ASSERT_RESULT(PALVEX_SUCCESS, SetValue("Model", "NEW", PALVEX_DOCUMENT_DEVICE));  // replaced
  EXPECT_EQ("NEW", DeviceValue("Model"));
  // The object "Deep" does not exist yet and is made on the way to "Er"; its sibling "Inner" has
  // to survive that.
  ASSERT_RESULT(PALVEX_SUCCESS, SetValue("Obj/Deep/Er", "z", PALVEX_DOCUMENT_DEVICE));  // created
  EXPECT_EQ("z", DeviceValue("Obj/Deep/Er"));
  EXPECT_EQ("xy", DeviceValue("Obj/Inner"));
}

TEST_F(ValuesTest, ScratchHoldsOnlyTheLastValue) {
  // The parser is fetched once, before both writes, and read after them, so SetValue must change
  // this same object and not put another in its place.
  IJSONParser* scratch = nullptr;
  ASSERT_RESULT(PALVEX_SUCCESS, engine.GetJOSNParser(PALVEX_DOCUMENT_SCRATCH, &scratch));
  ASSERT_RESULT(PALVEX_SUCCESS, SetValue("First", "1", PALVEX_DOCUMENT_SCRATCH));
  ASSERT_RESULT(PALVEX_SUCCESS, SetValue("Second", "2", PALVEX_DOCUMENT_SCRATCH));
  EXPECT_EQ(R"({"Second":"2"})", DocumentText(scratch));
}

// The rows share one document and run in order: "Model" is already empty when "Model/x" is tried,
// and an empty string still cannot be passed through like an object.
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
    EXPECT_RESULT(row.expected, SetValue(row.key, row.value, PALVEX_DOCUMENT_DEVICE));
    EXPECT_EQ(row.after, DeviceValue(row.key));
  }
  // DeviceValue shows just "a" for this value. The length proves that all three bytes were stored:
  // 3 + 1 = 4.
  uint32_t length = 0;
  ASSERT_RESULT(PALVEX_SUCCESS, Length("Bin", &length));
  EXPECT_EQ(4u, length);
}

TEST_F(ValuesTest, SetValueRefusalsChangeNoDocument) {
  // The whole text is compared, so a stray member created by a refused call would show as well as
  // a changed value.
  const std::string before = DocumentText(Document(PALVEX_DOCUMENT_DEVICE));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                engine.SetValue(nullptr, 1, "v", 1, PALVEX_DOCUMENT_DEVICE));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                engine.SetValue("k", 1, nullptr, 1, PALVEX_DOCUMENT_DEVICE));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                engine.SetValue("k", 0, "v", 1, PALVEX_DOCUMENT_DEVICE));
  // Neither 3 nor the largest uint32_t names a document, and both are refused although key and
  // value are good.
  for (uint32_t kind : {3u, 0xFFFFFFFFu}) {
    EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, engine.SetValue("k", 1, "v", 1, kind)) << kind;
  }
  EXPECT_EQ(before, DocumentText(Document(PALVEX_DOCUMENT_DEVICE)));
}

// The results are dropped on purpose, since other tests check them; here it matters only that the
// port saw no call.
TEST_F(ValuesTest, NoValueOperationTalksToThePrinter) {
  uint32_t length = 0;
  Length("Model", &length);
  std::string buffer;
  Value("Model", 8, buffer);
  SetValue("Model", "x", PALVEX_DOCUMENT_CHANGE);
  EXPECT_TRUE(port.Calls().empty());
}

}  // namespace
