// The engine's documents: the three kinds GetJOSNParser hands out, Unload, IsLoad and the
// callback pair.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/palvex_engine.h"
#include "support/document_text.h"
#include "support/engine_peer.h"
#include "support/engine_rig.h"

namespace {

int32_t Set(IJSONParser* document, const std::string& key, const std::string& value) {
  return document->SetString(key.data(), static_cast<uint32_t>(key.size()), value.data(),
                             static_cast<uint32_t>(value.size()));
}

int32_t Replace(IJSONParser* document, const std::string& key, const std::string& value) {
  return document->ReplaceString(key.data(), static_cast<uint32_t>(key.size()), value.data(),
                                 static_cast<uint32_t>(value.size()));
}

class DocumentsTest : public PortlessEngineTest {};

constexpr const char* kDefaultText = R"({"FormatName":"QK-Form","Rev":"1"})";

TEST_F(DocumentsTest, NewDeviceDocumentHoldsTheDefaultsAndIsNotLoaded) {
  EXPECT_FALSE(engine.IsLoad());
  IJSONParser* device = Document(PALVEX_DOCUMENT_DEVICE);
  EXPECT_EQ(DocumentText(device), kDefaultText);
  EXPECT_FALSE(engine.IsLoad());
  // A second fetch hands out the same document and creates nothing.
  EXPECT_EQ(Document(PALVEX_DOCUMENT_DEVICE), device);
}

TEST_F(DocumentsTest, DeviceDefaultsAreAddedOnlyWhenTheDocumentIsCreated) {
  IJSONParser* device = Document(PALVEX_DOCUMENT_DEVICE);
  ASSERT_EQ(device->Remove("Rev", 3), 1);
  EXPECT_EQ(DocumentText(Document(PALVEX_DOCUMENT_DEVICE)), R"({"FormatName":"QK-Form"})");
}

TEST_F(DocumentsTest, ThirdMemberMakesTheDeviceDocumentLoaded) {
  ASSERT_EQ(Set(Document(PALVEX_DOCUMENT_DEVICE), "Model", "X"), 1);
  EXPECT_TRUE(engine.IsLoad());
  engine.Unload();
  EXPECT_FALSE(engine.IsLoad());
}

TEST_F(DocumentsTest, ChangeDocumentRestoresMissingDefaultsAndKeepsHostValues) {
  IJSONParser* change = Document(PALVEX_DOCUMENT_CHANGE);
  EXPECT_EQ(DocumentText(change), kDefaultText);
  ASSERT_EQ(Replace(change, "FormatName", "Other"), 1);
  ASSERT_EQ(change->Remove("Rev", 3), 1);
  EXPECT_EQ(Document(PALVEX_DOCUMENT_CHANGE), change);
  EXPECT_EQ(DocumentText(change), R"({"FormatName":"Other","Rev":"1"})");
}

TEST_F(DocumentsTest, ScratchDocumentIsEmptiedOnEveryFetch) {
  IJSONParser* scratch = Document(PALVEX_DOCUMENT_SCRATCH);
  ASSERT_EQ(Set(scratch, "a", "b"), 1);
  EXPECT_EQ(Document(PALVEX_DOCUMENT_SCRATCH), scratch);
  uint32_t needed = 0;
  EXPECT_EQ(scratch->Serialize(nullptr, 0, &needed), PALVEX_ERROR_NO_DATA);
}

TEST_F(DocumentsTest, UnloadLeavesTheChangeDocumentAlone) {
  IJSONParser* change = Document(PALVEX_DOCUMENT_CHANGE);
  ASSERT_EQ(Set(change, "Density", "3"), 1);
  ASSERT_EQ(Set(Document(PALVEX_DOCUMENT_DEVICE), "Model", "X"), 1);
  engine.Unload();
  EXPECT_FALSE(engine.IsLoad());
  EXPECT_EQ(DocumentText(change), R"({"Density":"3","FormatName":"QK-Form","Rev":"1"})");
  // The device document is created anew, with the defaults only.
  EXPECT_EQ(DocumentText(Document(PALVEX_DOCUMENT_DEVICE)), kDefaultText);
}

TEST_F(DocumentsTest, RejectedKindsLeaveTheHostVariableAlone) {
  IJSONParser* const marker = reinterpret_cast<IJSONParser*>(0x5678);
  for (uint32_t kind : {3u, 4u, 0xFFFFFFFFu}) {
    IJSONParser* variable = marker;
    EXPECT_EQ(engine.GetJOSNParser(kind, &variable), PALVEX_ERROR_UNSUPPORTED) << kind;
    EXPECT_EQ(variable, marker);
  }
  for (uint32_t kind : {0u, 1u, 2u, 3u}) {
    EXPECT_EQ(engine.GetJOSNParser(kind, nullptr), PALVEX_ERROR_INVALID_ARGUMENT) << kind;
  }
  EXPECT_FALSE(engine.IsLoad());  // the null-pointer calls created nothing
}

TEST_F(DocumentsTest, CallbackPairIsStoredAndClearedButNeverCalled) {
  static std::atomic<int> calls{0};
  struct Callback {
    static void PALVEX_CALL Call(void*) { ++calls; }
  };
  int context = 0;
  EXPECT_EQ(engine.RegisterCallback(Callback::Call, &context), 1);
  EXPECT_EQ(EngineBasePeer::StoredCallback(engine), &Callback::Call);
  EXPECT_EQ(EngineBasePeer::StoredCallbackContext(engine), &context);
  int other = 0;
  EXPECT_EQ(engine.RegisterCallback(Callback::Call, nullptr), PALVEX_ERROR_NO_ENGINE);
  EXPECT_EQ(engine.RegisterCallback(nullptr, &other), PALVEX_ERROR_NO_ENGINE);
  // The pair stays as it was.
  EXPECT_EQ(EngineBasePeer::StoredCallback(engine), &Callback::Call);
  EXPECT_EQ(EngineBasePeer::StoredCallbackContext(engine), &context);
  EXPECT_EQ(engine.UnregisterCallback(), 1);
  EXPECT_EQ(EngineBasePeer::StoredCallback(engine), nullptr);
  EXPECT_EQ(EngineBasePeer::StoredCallbackContext(engine), nullptr);
  EXPECT_EQ(calls.load(), 0);
}

}  // namespace
