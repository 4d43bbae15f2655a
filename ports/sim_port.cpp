/*
 * Puts the simulated printer behind the port interface: each call goes straight to the one printer
 * this port holds, with arguments and status unchanged, so time-outs and errors are the
 * simulator's own.
 */
#include "ports/sim_port.h"

namespace palvex::ports {

uint32_t SimPort::Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) {
  return printer_.Read(buffer, size, count, timeoutMs);
}
uint32_t SimPort::Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                        uint32_t timeoutMs) {
  return printer_.Write(bytes, count, written, timeoutMs);
}
uint32_t SimPort::PrepareSend() { return printer_.PrepareSend(); }
uint32_t SimPort::BeginTransfer() { return printer_.BeginTransfer(); }
uint32_t SimPort::EndTransfer() { return printer_.EndTransfer(); }

}  // namespace palvex::ports
