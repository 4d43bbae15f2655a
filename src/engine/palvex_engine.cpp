// Construction, the documents and the callback registration.
#include "engine/palvex_engine.h"

#include <string>
#include <utility>

namespace {

const ByteBuffer kEmptyObjectText{'{', '}'};
const std::string kFormatNameKey = "FormatName";
const std::string kFormatNameValue = "QK-Form";
const std::string kRevKey = "Rev";
const std::string kRevValue = "1";

// A new document: "{}" parsed into an empty object.
CJSONParser NewDocument() {
  CJSONParser document;
  document.Parse(kEmptyObjectText);
  return document;
}

// Adds "FormatName" and "Rev" where missing; existing members keep their values, so the
// results are not examined.
void AddFormatMembers(CJSONParser& document) {
  document.SetString(kFormatNameKey, kFormatNameValue);
  document.SetString(kRevKey, kRevValue);
}

}  // namespace

CPalvex::CPalvex(IPort* port, std::shared_ptr<IClock> clock)
    : CEngineBase(port, std::move(clock)) {}

CPalvex::~CPalvex() = default;

int32_t CPalvex::RegisterCallback(PalvexCallback newCallback, void* context) {
  return CEngineBase::RegisterCallback(newCallback, context);
}

int32_t CPalvex::UnregisterCallback() { return CEngineBase::UnregisterCallback(); }

int32_t CPalvex::GetJOSNParser(uint32_t documentKind, IJSONParser** parser) {
  if (parser == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  // Re-entrant: the locked operations fetch their documents through here.
  EngineLockGuard guard(Lock());
  switch (documentKind) {
    case PALVEX_DOCUMENT_DEVICE:
      if (deviceDocuments.empty()) {
        CJSONParser document = NewDocument();
        AddFormatMembers(document);
        deviceDocuments.push_back(std::move(document));
      }
      *parser = &deviceDocuments.front();
      return PALVEX_SUCCESS;
    case PALVEX_DOCUMENT_CHANGE:
      if (changeDocuments.empty()) changeDocuments.push_back(NewDocument());
      AddFormatMembers(changeDocuments.front());
      *parser = &changeDocuments.front();
      return PALVEX_SUCCESS;
    case PALVEX_DOCUMENT_SCRATCH:
      scratchDocument.Clear();
      *parser = &scratchDocument;
      return PALVEX_SUCCESS;
    default: return PALVEX_ERROR_UNSUPPORTED;
  }
}

void CPalvex::Unload() {
  EngineLockGuard guard(Lock());
  deviceDocuments.clear();
}

bool CPalvex::IsLoad() {
  EngineLockGuard guard(Lock());
  return !deviceDocuments.empty() && deviceDocuments.front().MemberCount() > 2;
}
