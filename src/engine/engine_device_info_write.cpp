// SetDeviceInfo: send one of the engine's documents to the printer as new device
// information (a function 50 command around its JSON text) and report whether the
// printer accepted it.
#include "commands/device_info_request.h"
#include "commands/reply_check.h"
#include "engine/palvex_engine.h"

namespace {

constexpr uint32_t kWriteTimeoutMs = 50000;

// Discards the change document when the scope ends, on every path: a change document is
// sent at most once.
class ChangeDocumentDiscard {
 public:
  ChangeDocumentDiscard(std::vector<CJSONParser>& documents, bool active)
      : documents(documents), active(active) {}
  ~ChangeDocumentDiscard() {
    if (active) documents.clear();
  }
  ChangeDocumentDiscard(const ChangeDocumentDiscard&) = delete;
  ChangeDocumentDiscard& operator=(const ChangeDocumentDiscard&) = delete;

 private:
  std::vector<CJSONParser>& documents;
  bool active;
};

}  // namespace

int32_t CPalvex::SetDeviceInfo(uint32_t documentKind) {
  // The lock comes before the tests below read the documents, so that no other locked
  // operation changes them in between.
  EngineLockGuard guard(Lock());
  if (GetPort() == nullptr) return PALVEX_ERROR_NO_PORT;
  // Kind 0 always; kind 1 only when device information exists; nothing else.
  if (documentKind > deviceDocuments.size()) return PALVEX_ERROR_INVALID_ARGUMENT;

  ChangeDocumentDiscard discard(changeDocuments, documentKind == PALVEX_DOCUMENT_CHANGE);

  IJSONParser* document = nullptr;
  if (GetJOSNParser(documentKind, &document) != PALVEX_SUCCESS || document == nullptr) {
    return PALVEX_ERROR_INVALID_ARGUMENT;  // cannot happen for kinds 0 and 1
  }

  uint32_t needed = 0;
  document->Serialize(nullptr, 0, &needed);
  if (needed == 0) return PALVEX_ERROR_NO_DATA;  // a document without members
  ByteBuffer text;
  text.Resize(needed);
  const int32_t serialized = document->Serialize(text.Data(), needed, &needed);
  if (serialized != PALVEX_SUCCESS) return serialized;

  CDeviceInfoCommand command;
  CDeviceInfoParser parser;
  const int32_t built = WriteDeviceInfoRequest(SpanOf(text)).Build(command, parser);
  if (built != PALVEX_SUCCESS) return built;

  const int32_t result = Transact(&command, &parser, kWriteTimeoutMs);
  if (result != PALVEX_SUCCESS) return result;
  return CheckAcceptance(parser, PALVEX_ERROR_WRITE_REFUSED);
}
