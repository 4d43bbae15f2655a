/*
 * Gives the public stream port its behaviour by handing its calls to the stream core, which it
 * owns and which keeps the completion state and the loss status.
 */
#include "palvex/ports/stream_port.h"

#include <utility>

#include "ports/stream_core.h"

namespace palvex::ports {

Port::~Port() = default;

void* Port::DeletingDestructor(uint32_t) { return nullptr; }

StreamPort::StreamPort(std::unique_ptr<detail::StreamCore> core) : core_(std::move(core)) {}

StreamPort::~StreamPort() = default;

uint32_t StreamPort::Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) {
  return core_->Read(buffer, size, count, timeoutMs);
}

uint32_t StreamPort::Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                           uint32_t timeoutMs) {
  return core_->Write(bytes, count, written, timeoutMs);
}

uint32_t StreamPort::PrepareSend() { return core_->PrepareSend(); }
// Touches no line: it reports a loss that an earlier Read or Write ran into, so a peer that has
// since gone stays unnoticed until the next of those.
uint32_t StreamPort::BeginTransfer() { return core_->Lost(); }
uint32_t StreamPort::EndTransfer() { return core_->Lost(); }

}  // namespace palvex::ports
