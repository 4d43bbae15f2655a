/*
 * Opens a port from its address text, for C++ callers through OpenPort() and for C callers through
 * palvex_port_open(), which wraps it. The text is parsed into a PortAddress, whose kind picks the
 * port class to open. A failure travels back as a PortError and is split into words and a result
 * code. The C caller owns the port it receives and hands it back to palvex_port_close().
 */
#include "palvex/ports/port_open.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ports/os_status.h"
#include "ports/port_uri.h"
#include "ports/sim_port.h"

namespace palvex::ports {
namespace {

void CopyError(const std::string& text, char* error, size_t errorSize) {
  if (error == nullptr || errorSize == 0) return;
  // One byte is kept for the terminating zero: with errorSize 4, "timeout" is cut to "tim". The
  // return above keeps errorSize - 1 from wrapping around at 0.
  const size_t n = text.size() < errorSize - 1 ? text.size() : errorSize - 1;
  std::memcpy(error, text.data(), n);
  error[n] = '\0';
}

std::unique_ptr<Port> Open(const PortAddress& address, PortError* failure) {
  switch (address.kind) {
    case PortAddress::Kind::Sim: return std::make_unique<SimPort>();
    case PortAddress::Kind::Tcp: return TcpPort::Connect(address.tcp, failure);
    case PortAddress::Kind::Serial: return SerialPort::Open(address.serial, failure);
    case PortAddress::Kind::File: return DeviceFilePort::Open(address.file, failure);
  }
  return nullptr;
}

}  // namespace

PortPtr OpenPort(const std::string& uri, std::string* error, int32_t* result) {
  std::string words;
  PortError failure;
  PortPtr port;
  const std::optional<PortAddress> address = ParsePortAddress(uri, &words);
  if (!address) {
    failure = PlainError(PALVEX_PORT_INVALID_ARGUMENT, words);
  } else {
    // release() passes ownership on, so that only the PortPtr deletes the port.
    port.reset(Open(*address, &failure).release());
  }
  if (error != nullptr) *error = port ? "" : failure.message;
  // A parse failure takes the same way as a failed open, since both have left their status in
  // `failure`.
  if (result != nullptr) *result = port ? PALVEX_SUCCESS : ResultOfPortStatus(failure.status);
  return port;
}

}  // namespace palvex::ports

extern "C" int32_t palvex_port_open(const char* uri, IPort** port, char* error, size_t errorSize) {
  using palvex::ports::CopyError;
  // Both outputs are reset before any check, so an early return or an exception leaves a null port
  // and no stale text.
  CopyError("", error, errorSize);
  if (port != nullptr) *port = nullptr;
  if (uri == nullptr || port == nullptr) {
    CopyError("null address or port variable", error, errorSize);
    return PALVEX_ERROR_INVALID_ARGUMENT;
  }
  try {
    std::string words;
    int32_t result = PALVEX_SUCCESS;
    palvex::ports::PortPtr opened = palvex::ports::OpenPort(uri, &words, &result);
    CopyError(words, error, errorSize);
    *port = opened.release();
    return result;
  } catch (const std::exception& e) {
    // A std::exception such as std::bad_alloc becomes a result code here, because a C caller
    // cannot catch it.
    CopyError(std::string("cannot open the port: ") + e.what(), error, errorSize);
    return PALVEX_ERROR_PORT_IO;
  }
}

// Null is accepted, as deleting a null pointer does nothing.
extern "C" void palvex_port_close(IPort* port) {
  // Every port of palvex_port_open is a Port, whose destructor is virtual.
  delete static_cast<palvex::ports::Port*>(port);
}
