/*
 * Stores the host's callback pair under the engine lock; CloseTransfer reaches the port without
 * taking that lock.
 */
#include "link/engine_base.h"

#include <utility>

#include "link/port_status.h"
#include "palvex/port.h"

CEngineBase::CEngineBase(IPort* port, std::shared_ptr<IClock> clock)
    : port(port), clock(std::move(clock)) {}

CEngineBase::~CEngineBase() = default;

int32_t CEngineBase::RegisterCallback(PalvexCallback newCallback, void* context) {
  // Refused before anything is stored, so a pair registered earlier stays in place.
  if (newCallback == nullptr || context == nullptr) return PALVEX_ERROR_NO_ENGINE;
  EngineLockGuard guard(lock);
  callback = newCallback;
  callbackContext = context;
  return PALVEX_SUCCESS;
}

int32_t CEngineBase::UnregisterCallback() {
  EngineLockGuard guard(lock);
  callback = nullptr;
  callbackContext = nullptr;
  return PALVEX_SUCCESS;
}

IPort* CEngineBase::GetPort() { return port; }

int32_t CEngineBase::CloseTransfer() {
  // The constructor accepts a null port, so it is tested before the call.
  if (port == nullptr) return PALVEX_ERROR_NO_ENGINE;
  return MapPortStatus(port->EndTransfer());
}
