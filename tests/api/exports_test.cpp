// The exports: null-handle answers, Initialize and Finalize, callback registration, and
// engines that share nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "palvex/json_parser.h"
#include "palvex/palvex.h"
#include "palvex/port.h"
#include "support/fake_port.h"
#include "support/result_assert.h"
#include "support/virtual_clock.h"

namespace {

// Calls the exported functions as a host would and checks their result codes and what they write
// through pointers. The cases run from no engine at all, through engines made without a port, to
// one given a FakePort that records calls, and to two engines side by side. An engine lives from
// Initialize to Finalize, and Finalize takes the address of the variable so that it can null it.
// The two callbacks are empty because only the answers to registration are checked.
void PALVEX_CALL HostCallback(void*) {}
void PALVEX_CALL OtherCallback(void*) {}

// One export with its arguments already bound: exports of different signatures fit one table
// because each lambda takes nothing and returns a result code.
struct NullHandleCase {
  const char* name;
  std::function<int32_t()> call;
  int32_t expected;
};

TEST(ExportsTest, NullHandleAnswersWithoutTouchingArguments) {
  // A made-up address that is only compared, never dereferenced. An export that stored anything
  // else here, even null, would fail the check at the end.
  IJSONParser* untouched = reinterpret_cast<IJSONParser*>(0x1234);
  uint32_t value = 77;
  uint8_t buffer[4] = {9, 9, 9, 9};
  char text[4] = {'x', 'x', 'x', 'x'};
  int context = 0;
  // GetCommand is the one row that expects 0 where the others expect -9998, so each row carries
  // its own answer.
  const NullHandleCase cases[] = {
      {"RegisterCallback", [&] { return RegisterCallback(nullptr, HostCallback, &context); },
       -9998},
      {"UnregisterCallback", [] { return UnregisterCallback(nullptr); }, -9998},
      {"GetJOSNParser", [&] { return GetJOSNParser(nullptr, 0, &untouched); }, -9998},
      {"Load", [] { return Load(nullptr, 1); }, -9998},
      {"GetCommand", [&] { return GetCommand(nullptr, 0, 0, nullptr, 0, buffer, &value); }, 0},
      {"ModeIn", [] { return ModeIn(nullptr); }, -9998},
      {"ModeOut", [] { return ModeOut(nullptr); }, -9998},
      {"SetDeviceInfo", [] { return SetDeviceInfo(nullptr, 1); }, -9998},
      {"GetValueLength", [&] { return GetValueLength(nullptr, "a", 1, &value); }, -9998},
      {"GetValue", [&] { return GetValue(nullptr, "a", 1, text, sizeof text); }, -9998},
      {"SetValue", [] { return SetValue(nullptr, "a", 1, "b", 1, 0); }, -9998},
      {"SetBlockData",
       [&] { return SetBlockData(nullptr, "a", 1, "b", 1, buffer, sizeof buffer, 0); }, -9998},
      {"GetBlockData",
       [&] { return GetBlockData(nullptr, "a", 1, "b", 1, buffer, sizeof buffer, &value, 1); },
       -9998},
      {"DeleteBlockData", [] { return DeleteBlockData(nullptr, "a", 1, "b", 1); }, -9998},
      {"GetBlockDataInfo", [&] { return GetBlockDataInfo(nullptr, &untouched); }, -9998},
  };
  for (const auto& c : cases) {
    EXPECT_RESULT(c.expected, c.call()) << c.name;
  }
  EXPECT_FALSE(IsLoad(nullptr));
  Unload(nullptr);
  // These are the values set before the calls, so an export that cleared a length or a buffer
  // before looking at the handle shows here.
  EXPECT_EQ(reinterpret_cast<IJSONParser*>(0x1234), untouched);
  EXPECT_EQ(77u, value);
  EXPECT_EQ(9, buffer[0]);
  EXPECT_EQ('x', text[0]);
}

TEST(ExportsTest, FinalizeIgnoresNullAndClearsTheVariable) {
  Finalize(nullptr);
  IPalvex* none = nullptr;
  Finalize(&none);
  EXPECT_EQ(nullptr, none);

  IPalvex* engine = Initialize(nullptr);
  ASSERT_NE(nullptr, engine);
  // The variable is nulled here, which is what turns the second Finalize into the same case as
  // `none` above instead of a call on a destroyed engine.
  Finalize(&engine);
  EXPECT_EQ(nullptr, engine);
  Finalize(&engine);  // a second Finalize on the same variable does nothing
}

TEST(ExportsTest, EngineWithoutPortStillWorks) {
  IPalvex* engine = Initialize(nullptr);
  ASSERT_NE(nullptr, engine);
  EXPECT_FALSE(IsLoad(engine));
  IJSONParser* device = nullptr;
  EXPECT_RESULT(1, GetJOSNParser(engine, PALVEX_DOCUMENT_DEVICE, &device));
  EXPECT_NE(nullptr, device);

  EXPECT_RESULT(PALVEX_ERROR_NO_PORT, Load(engine, 0));
  // GetCommand needs no port: the setting-mode entry command, size first.
  uint32_t size = 0;
  // With no buffer and a size of 0 the call fails but stores the needed length, 12, in size. The
  // second call passes that size with a buffer to match.
  EXPECT_RESULT(PALVEX_ERROR_BUFFER_TOO_SMALL,
                GetCommand(engine, PALVEX_COMMAND_MODE_IN, 0, nullptr, 0, nullptr, &size));
  // An ASSERT, because the buffer below is allocated from this size.
  ASSERT_EQ(12u, size);
  std::vector<uint8_t> command(size);
  EXPECT_RESULT(1,
                GetCommand(engine, PALVEX_COMMAND_MODE_IN, 0, nullptr, 0, command.data(), &size));
  EXPECT_EQ((std::vector<uint8_t>{0x10, 0x14, 0x06, 0x01, 0x03, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02,
                                  0x08}),
            command);
  Finalize(&engine);
}

TEST(ExportsTest, EngineLifeNeverTouchesThePort) {
  FakePort port(MakeVirtualClock());
  IPalvex* engine = Initialize(&port);
  ASSERT_NE(nullptr, engine);
  IJSONParser* document = nullptr;
  for (uint32_t kind : {0u, 1u, 2u}) {
    // An ASSERT, because the next line goes through the pointer that this call fills in.
    ASSERT_RESULT(1, GetJOSNParser(engine, kind, &document)) << kind;
    ASSERT_RESULT(1, document->SetString("Model", 5, "X", 1)) << kind;
  }
  // The port is a local of the test, so the engine only borrows it and must not destroy it.
  Finalize(&engine);
  EXPECT_EQ(nullptr, engine);
  EXPECT_TRUE(port.Calls().empty());  // not even its destructor slot
}

TEST(ExportsTest, CallbackRegistration) {
  IPalvex* engine = Initialize(nullptr);
  int context = 0;
  int other = 0;
  EXPECT_RESULT(1, UnregisterCallback(engine));  // nothing registered yet
  EXPECT_RESULT(1, RegisterCallback(engine, HostCallback, &context));
  // Both the callback and the context are required: either one null gets -9998, the code that a
  // null engine gets.
  EXPECT_RESULT(-9998, RegisterCallback(engine, nullptr, &other));
  EXPECT_RESULT(-9998, RegisterCallback(engine, OtherCallback, nullptr));
  EXPECT_RESULT(1, UnregisterCallback(engine));
  EXPECT_RESULT(1, UnregisterCallback(engine));
  Finalize(&engine);
}

TEST(ExportsTest, EnginesKeepSeparateDocuments) {
  IPalvex* first = Initialize(nullptr);
  IPalvex* second = Initialize(nullptr);
  IJSONParser* a = nullptr;
  IJSONParser* b = nullptr;
  ASSERT_RESULT(1, GetJOSNParser(first, PALVEX_DOCUMENT_DEVICE, &a));
  ASSERT_RESULT(1, GetJOSNParser(second, PALVEX_DOCUMENT_DEVICE, &b));
  EXPECT_NE(a, b);
  const std::string key = "Model";
  ASSERT_RESULT(1, a->SetString(key.c_str(), 5, "X", 1));  // a third member: loaded
  // Neither engine has a port and Load was never called: setting one member in the device document
  // is enough to change the answer, and for its own engine only.
  EXPECT_TRUE(IsLoad(first));
  EXPECT_FALSE(IsLoad(second));
  // The second engine is asked again once the first is gone, so a state shared between them would
  // show.
  Finalize(&first);
  EXPECT_FALSE(IsLoad(second));
  Finalize(&second);
}

TEST(ExportsTest, ResultTextNamesEveryCode) {
  const int32_t codes[] = {1,     0,     -45,   -50,   -60,   -64,   -71,   -5000, -5001,
                           -5002, -5003, -6000, -6001, -9991, -9995, -9998, -9999};
  std::set<std::string> texts;
  for (int32_t code : codes) {
    const std::string text = palvex_result_text(code);
    EXPECT_NE("unknown result code", text) << code;
    EXPECT_EQ(std::string::npos, text.find("0x")) << code << ": words, not status numbers";
    // insert reports false for a text already in the set, so two codes with the same words fail at
    // the later one.
    EXPECT_TRUE(texts.insert(text).second) << code << ": shares its text";
  }
  EXPECT_STREQ(palvex_result_text(-1), "unknown result code");
}

}  // namespace
