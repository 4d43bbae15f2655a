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
#include "support/result_assert.h"

namespace {

// Both lengths are passed explicitly, without a terminating zero. The result code goes back
// unchecked, so each test can assert it.
int32_t Set(IJSONParser* document, const std::string& key, const std::string& value) {
  return document->SetString(key.data(), static_cast<uint32_t>(key.size()), value.data(),
                             static_cast<uint32_t>(value.size()));
}

// Used here for a key that is already present, where Set adds new ones.
int32_t Replace(IJSONParser* document, const std::string& key, const std::string& value) {
  return document->ReplaceString(key.data(), static_cast<uint32_t>(key.size()), value.data(),
                                 static_cast<uint32_t>(value.size()));
}

class DocumentsTest : public PortlessEngineTest {};

// Compared as exact text, so spacing and member order count as well as the values.
constexpr const char* kDefaultText = R"({"FormatName":"QK-Form","Rev":"1"})";

TEST_F(DocumentsTest, NewDeviceDocumentHoldsTheDefaultsAndIsNotLoaded) {
  EXPECT_FALSE(engine.IsLoad());
  IJSONParser* device = Document(PALVEX_DOCUMENT_DEVICE);
  EXPECT_EQ(kDefaultText, DocumentText(device));
  // Creating the document is not enough to count as loaded: it now holds two members, and IsLoad
  // still answers false.
  EXPECT_FALSE(engine.IsLoad());
  // A second fetch hands out the same document and creates nothing.
  EXPECT_EQ(device, Document(PALVEX_DOCUMENT_DEVICE));
}

TEST_F(DocumentsTest, DeviceDefaultsAreAddedOnlyWhenTheDocumentIsCreated) {
  IJSONParser* device = Document(PALVEX_DOCUMENT_DEVICE);
  // The 3 is the length of "Rev" without its terminating zero.
  ASSERT_RESULT(1, device->Remove("Rev", 3));
  EXPECT_EQ(R"({"FormatName":"QK-Form"})", DocumentText(Document(PALVEX_DOCUMENT_DEVICE)));
}

TEST_F(DocumentsTest, ThirdMemberMakesTheDeviceDocumentLoaded) {
  // The two defaults plus Model make three members, which is what turns IsLoad true.
  ASSERT_RESULT(1, Set(Document(PALVEX_DOCUMENT_DEVICE), "Model", "X"));
  EXPECT_TRUE(engine.IsLoad());
  engine.Unload();
  EXPECT_FALSE(engine.IsLoad());
}

TEST_F(DocumentsTest, ChangeDocumentRestoresMissingDefaultsAndKeepsHostValues) {
  IJSONParser* change = Document(PALVEX_DOCUMENT_CHANGE);
  EXPECT_EQ(kDefaultText, DocumentText(change));
  ASSERT_RESULT(1, Replace(change, "FormatName", "Other"));
  ASSERT_RESULT(1, change->Remove("Rev", 3));
  // This fetch does more than compare pointers: it puts the removed Rev back. The replaced
  // FormatName is present, so it keeps "Other".
  EXPECT_EQ(change, Document(PALVEX_DOCUMENT_CHANGE));
  EXPECT_EQ(R"({"FormatName":"Other","Rev":"1"})", DocumentText(change));
}

TEST_F(DocumentsTest, ScratchDocumentIsEmptiedOnEveryFetch) {
  IJSONParser* scratch = Document(PALVEX_DOCUMENT_SCRATCH);
  ASSERT_RESULT(1, Set(scratch, "a", "b"));
  // The second fetch empties the same object, so the pointer from the first one sees the change.
  EXPECT_EQ(scratch, Document(PALVEX_DOCUMENT_SCRATCH));
  uint32_t needed = 0;
  // With a null buffer, a document that still held "a" would report the size it needs; an empty
  // one answers that there is no data.
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, scratch->Serialize(nullptr, 0, &needed));
}

TEST_F(DocumentsTest, UnloadLeavesTheChangeDocumentAlone) {
  IJSONParser* change = Document(PALVEX_DOCUMENT_CHANGE);
  ASSERT_RESULT(1, Set(change, "Density", "3"));
  // The third member makes the engine loaded, so the false from IsLoad below is the effect of
  // Unload.
  ASSERT_RESULT(1, Set(Document(PALVEX_DOCUMENT_DEVICE), "Model", "X"));
  engine.Unload();
  EXPECT_FALSE(engine.IsLoad());
  // Density was added after the defaults yet comes first: the text does not follow the order of
  // insertion.
  EXPECT_EQ(R"({"Density":"3","FormatName":"QK-Form","Rev":"1"})", DocumentText(change));
  // The device document is created anew, with the defaults only.
  EXPECT_EQ(kDefaultText, DocumentText(Document(PALVEX_DOCUMENT_DEVICE)));
}

TEST_F(DocumentsTest, RejectedKindsLeaveTheHostVariableAlone) {
  // An address that is only compared, never dereferenced.
  IJSONParser* const marker = reinterpret_cast<IJSONParser*>(0x5678);
  for (uint32_t kind : {3u, 4u, 0xFFFFFFFFu}) {
    IJSONParser* variable = marker;
    EXPECT_RESULT(PALVEX_ERROR_UNSUPPORTED, engine.GetJOSNParser(kind, &variable)) << kind;
    EXPECT_EQ(marker, variable);
  }
  // Kind 3 is in this list too: with a null pointer it answers the argument error instead of the
  // unsupported one, so the pointer check takes precedence.
  for (uint32_t kind : {0u, 1u, 2u, 3u}) {
    EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, engine.GetJOSNParser(kind, nullptr)) << kind;
  }
  EXPECT_FALSE(engine.IsLoad());  // the null-pointer calls created nothing
}

TEST_F(DocumentsTest, CallbackPairIsStoredAndClearedButNeverCalled) {
  // Static because a member function of a local class cannot use the enclosing function's
  // automatic variables.
  static std::atomic<int> calls{0};
  struct Callback {
    static void PALVEX_CALL Call(void*) { ++calls; }
  };
  int context = 0;
  EXPECT_RESULT(1, engine.RegisterCallback(Callback::Call, &context));
  EXPECT_EQ(&Callback::Call, EngineBasePeer::StoredCallback(engine));
  EXPECT_EQ(&context, EngineBasePeer::StoredCallbackContext(engine));
  // A second address, distinct from context, so a refused call that stored it anyway would show in
  // the comparison below.
  int other = 0;
  EXPECT_RESULT(PALVEX_ERROR_NO_ENGINE, engine.RegisterCallback(Callback::Call, nullptr));
  EXPECT_RESULT(PALVEX_ERROR_NO_ENGINE, engine.RegisterCallback(nullptr, &other));
  // The pair stays as it was.
  EXPECT_EQ(&Callback::Call, EngineBasePeer::StoredCallback(engine));
  EXPECT_EQ(&context, EngineBasePeer::StoredCallbackContext(engine));
  EXPECT_RESULT(1, engine.UnregisterCallback());
  EXPECT_EQ(nullptr, EngineBasePeer::StoredCallback(engine));
  EXPECT_EQ(nullptr, EngineBasePeer::StoredCallbackContext(engine));
  EXPECT_EQ(0, calls.load());
}

}  // namespace
