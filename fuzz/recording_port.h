// A port object that passes every call on to another port and writes down its answers in
// the record layout of InputPort (fuzz/input_port.h): replayed by InputPort, the recorded
// bytes make the engine see the same exchange again. Used to make the seed corpora.
#ifndef PALVEX_FUZZ_RECORDING_PORT_H
#define PALVEX_FUZZ_RECORDING_PORT_H

#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "input_port.h"
#include "palvex/port.h"

class RecordingPort final : public IPort {
 public:
  RecordingPort(IPort& inner, FuzzOutput& out) : inner_(inner), out_(out) {}

  void* DeletingDestructor(uint32_t /*flags*/) override { return nullptr; }

  uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) override {
    const uint32_t status = inner_.Read(buffer, size, count, timeoutMs);
    if (status == PALVEX_PORT_OK || status == PALVEX_PORT_TIMEOUT ||
        status == PALVEX_PORT_NO_DATA) {
      const uint8_t form = status == PALVEX_PORT_OK ? 0 : status == PALVEX_PORT_TIMEOUT ? 2 : 3;
      const uint32_t length = *count;
      out_.Byte(static_cast<uint8_t>(form | (length > 0xFF ? 0x04 : 0)));
      if (length > 0xFF) {
        out_.U16(static_cast<uint16_t>(length));
      } else {
        out_.Byte(static_cast<uint8_t>(length));
      }
      out_.Bytes(std::vector<uint8_t>(buffer, buffer + length));
    } else {
      out_.Byte(Failure(status));
    }
    return status;
  }

  uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                 uint32_t timeoutMs) override {
    const uint32_t status = inner_.Write(bytes, count, written, timeoutMs);
    out_.Byte(status == PALVEX_PORT_OK ? 0x00 : Failure(status));
    return status;
  }
  uint32_t PrepareSend() override { return Simple(inner_.PrepareSend()); }
  uint32_t BeginTransfer() override { return Simple(inner_.BeginTransfer()); }
  uint32_t EndTransfer() override { return Simple(inner_.EndTransfer()); }

 private:
  static uint8_t Failure(uint32_t status) {
    for (uint8_t i = 0; i < 16; ++i) {
      if (kFailureStatuses[i] == status) return static_cast<uint8_t>(0xF0 | i);
    }
    return 0xF0;
  }
  uint32_t Simple(uint32_t status) {
    out_.Byte(status == PALVEX_PORT_OK ? 0x00 : Failure(status));
    return status;
  }

  IPort& inner_;
  FuzzOutput& out_;
};

#endif  // PALVEX_FUZZ_RECORDING_PORT_H
