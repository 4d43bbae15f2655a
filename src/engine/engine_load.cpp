// Load: reset the printer, enter its setting mode, request its device information (a
// JSON text), store it as the device document, and leave the setting mode again.
#include <utility>

#include "commands/device_info_request.h"
#include "commands/reset_command.h"
#include "engine/answer_limits.h"
#include "engine/palvex_engine.h"
#include "link/port_status.h"
#include "palvex/port.h"

namespace {

constexpr uint32_t kResetTimeoutMs = 5000;
constexpr uint32_t kRequestTimeoutMs = 60000;
constexpr uint8_t kExtended = 1;  // `extended` value that asks for the length-prefixed answer

}  // namespace

int32_t CPalvex::ReadDeviceInfo(uint8_t extended, CJSONParser& document) {
  // The reset has no answer; whether it went out shows in the exchanges that follow.
  Send(ResetCommandBytes(), kResetTimeoutMs);

  CDeviceInfoCommand request;
  CDeviceInfoParser parser;
  ReadDeviceInfoRequest(extended == kExtended).Build(request, parser);  // cannot fail

  int32_t result = ModeIn();
  if (result == PALVEX_SUCCESS) {
    result = TransactLarge(&request, &parser, kRequestTimeoutMs);
    if (result != PALVEX_SUCCESS) {
      deviceDocuments.clear();
    } else {
      // Parsed where the parser holds it: the text is not copied out first.
      const ByteBuffer& payload = parser.Data();
      if (payload.Empty()) {
        result = PALVEX_ERROR_NO_DATA;
      } else {
        result = document.Parse(payload);
        if (result == PALVEX_SUCCESS) deviceDocuments.push_back(std::move(document));
      }
    }
  }

  return result;
}

void CPalvex::EndExchange() {
  // Neither result changes the outcome of Load. Each step is guarded on its own; the
  // exit command, without which the printer stays in its setting mode, is tried a
  // second time when the first try threw.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      ModeOut();
      break;
    } catch (...) {
    }
  }
  try {
    CloseTransfer();
  } catch (...) {
  }
}

int32_t CPalvex::Load(uint8_t extended) {
  // The lock comes before the documents are emptied, so that no locked operation on
  // another thread is still using the device document.
  EngineLockGuard guard(Lock());
  AnswerLimitScope answerLimit(*this, kDocumentAnswerLimit);
  // The device document is gone from here on. Its storage is kept for the new one, which
  // is read into it instead of freeing one tree of small allocations and making another;
  // on every other way out it is freed when Load returns.
  CJSONParser document;
  if (!deviceDocuments.empty()) document = std::move(deviceDocuments.front());
  deviceDocuments.clear();
  IPort* port = GetPort();
  if (port == nullptr) return PALVEX_ERROR_NO_PORT;

  const int32_t begin = MapPortStatus(port->BeginTransfer());
  if (begin != PALVEX_SUCCESS) return begin;

  // Once BeginTransfer has allowed the exchange, the setting mode is left and the
  // transfer ended on every way out. An exception (the host's port object, memory
  // exhaustion) leaves no document, and the export answers it with -9999.
  int32_t result = PALVEX_ERROR_UNSUPPORTED;  // replaced unless an exception leaves
  try {
    result = ReadDeviceInfo(extended, document);
  } catch (...) {
    deviceDocuments.clear();
    EndExchange();
    throw;
  }
  EndExchange();
  return result;
}
