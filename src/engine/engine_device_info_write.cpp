// SetDeviceInfo: send one of the engine's documents to the printer as new device
// information (a function 50 command around its JSON text) and report whether the
// printer accepted it.
#include "commands/device_info_request.h"
#include "commands/reply_check.h"
#include "engine/palvex_engine.h"

namespace {

constexpr uint32_t kWriteTimeoutMs = 50000;

// Discards the change document when the scope ends once the exchange that sends it has
// returned, whatever its result: a change document is sent at most once. A failure before
// that (the document could not be turned into text, memory ran out, the host's port
// threw) keeps it, so that nothing is lost; only a document without members is discarded
// unsent.
class ChangeDocumentDiscard {
 public:
  ChangeDocumentDiscard(std::vector<CJSONParser>& documents, bool active)
      : documents(documents), active(active) {}
  ~ChangeDocumentDiscard() {
    if (active && !keep) documents.clear();
  }
  ChangeDocumentDiscard(const ChangeDocumentDiscard&) = delete;
  ChangeDocumentDiscard& operator=(const ChangeDocumentDiscard&) = delete;

  void Keep(bool kept) { keep = kept; }

 private:
  std::vector<CJSONParser>& documents;
  bool active;
  bool keep = true;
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
  const int32_t sized = document->Serialize(nullptr, 0, &needed);
  // A document without members has nothing to send (-6000) and is discarded like a sent
  // one; any other failure of the size query is passed on with the document kept.
  if (sized == PALVEX_ERROR_NO_DATA) {
    discard.Keep(false);
    return sized;
  }
  if (sized != PALVEX_ERROR_BUFFER_TOO_SMALL && sized != PALVEX_SUCCESS) return sized;
  if (needed == 0) {
    discard.Keep(false);
    return PALVEX_ERROR_NO_DATA;
  }
  ByteBuffer text;
  text.Resize(needed);
  const int32_t serialized = document->Serialize(text.Data(), needed, &needed);
  if (serialized != PALVEX_SUCCESS) return serialized;

  CDeviceInfoCommand command;
  CDeviceInfoParser parser;
  const int32_t built = WriteDeviceInfoRequest(SpanOf(text)).Build(command, parser);
  if (built != PALVEX_SUCCESS) return built;

  const int32_t result = Transact(&command, &parser, kWriteTimeoutMs);
  discard.Keep(false);
  if (result != PALVEX_SUCCESS) return result;
  return CheckAcceptance(parser, PALVEX_ERROR_WRITE_REFUSED);
}
