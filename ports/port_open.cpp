#include "palvex/ports/port_open.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "sim/sim_printer.h"

namespace palvex::ports {
namespace {

// Placeholder until the stream ports land: the simulated printer only.
class SimPort final : public IPort {
 public:
  void* DeletingDestructor(uint32_t) override { return nullptr; }
  uint32_t Read(uint8_t* b, uint32_t s, uint32_t* c, uint32_t t) override {
    return printer.Read(b, s, c, t);
  }
  uint32_t Write(const uint8_t* b, uint32_t n, uint32_t* w, uint32_t t) override {
    return printer.Write(b, n, w, t);
  }
  uint32_t PrepareSend() override { return printer.PrepareSend(); }
  uint32_t BeginTransfer() override { return printer.BeginTransfer(); }
  uint32_t EndTransfer() override { return printer.EndTransfer(); }

  palvex::sim::SimPrinter printer;
};

void CopyError(const std::string& text, char* error, size_t errorSize) {
  if (error == nullptr || errorSize == 0) return;
  const size_t n = text.size() < errorSize - 1 ? text.size() : errorSize - 1;
  std::memcpy(error, text.data(), n);
  error[n] = '\0';
}

}  // namespace

PortPtr OpenPort(const std::string& uri, std::string* error, int32_t* result) {
  std::string words;
  int32_t code = PALVEX_SUCCESS;
  PortPtr port;
  if (uri == "sim") {
    port.reset(new SimPort);
  } else {
    code = PALVEX_ERROR_INVALID_ARGUMENT;
    words = "port address not supported yet: " + uri;
  }
  if (error != nullptr) *error = words;
  if (result != nullptr) *result = code;
  return port;
}

}  // namespace palvex::ports

extern "C" int32_t palvex_port_open(const char* uri, IPort** port, char* error,
                                    size_t errorSize) {
  palvex::ports::CopyError("", error, errorSize);
  if (port != nullptr) *port = nullptr;
  if (uri == nullptr || port == nullptr) {
    palvex::ports::CopyError("null address or port variable", error, errorSize);
    return PALVEX_ERROR_INVALID_ARGUMENT;
  }
  try {
    std::string words;
    int32_t result = PALVEX_SUCCESS;
    palvex::ports::PortPtr opened = palvex::ports::OpenPort(uri, &words, &result);
    palvex::ports::CopyError(words, error, errorSize);
    *port = opened.release();
    return result;
  } catch (const std::bad_alloc&) {
    palvex::ports::CopyError("out of memory", error, errorSize);
    return PALVEX_ERROR_PORT_IO;
  }
}

extern "C" void palvex_port_close(IPort* port) {
  delete static_cast<palvex::ports::SimPort*>(port);
}
