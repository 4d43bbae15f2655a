// A port that passes every call on to another port (the simulated printer, as a rule) and
// lets a test step in: a hook sees each call first and may answer it with a status of its
// own instead (the call then does not reach the inner port: a Read delivers nothing, a
// Write takes nothing). Used to record runs, inject port statuses, hold a call until a
// test releases it, and throw from the host's side.
#ifndef PALVEX_TESTS_SUPPORT_RELAY_PORT_H
#define PALVEX_TESTS_SUPPORT_RELAY_PORT_H

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "palvex/port.h"

enum class PortSlot { Read, Write, PrepareSend, BeginTransfer, EndTransfer };

inline const char* SlotName(PortSlot slot) {
  switch (slot) {
    case PortSlot::Read: return "Read";
    case PortSlot::Write: return "Write";
    case PortSlot::PrepareSend: return "PrepareSend";
    case PortSlot::BeginTransfer: return "BeginTransfer";
    case PortSlot::EndTransfer: return "EndTransfer";
  }
  return "?";
}

/// One call as the hook sees it: the slot, its index among all calls of this port
/// (0-based), and for Write the bytes given.
struct RelayCall {
  PortSlot slot;
  uint32_t index;
  const uint8_t* bytes;
  uint32_t count;
};

class RelayPort final : public IPort {
 public:
  using Hook = std::function<std::optional<uint32_t>(const RelayCall&)>;
  /// Runs after each call that reached the inner port, with the status it gave.
  using After = std::function<void(const RelayCall&, uint32_t status)>;

  explicit RelayPort(IPort& inner) : innerPort(inner) {}

  /// Answers a Read in the inner port's place: fills the buffer and the count and gives
  /// the status, or nothing to let the Read through.
  using ReadOverride =
      std::function<std::optional<uint32_t>(uint8_t* buffer, uint32_t size, uint32_t* count)>;

  void SetHook(Hook callHook) { hook = std::move(callHook); }
  void SetReadOverride(ReadOverride read) { readOverride = std::move(read); }
  void SetAfter(After callback) { after = std::move(callback); }
  uint32_t CallCount() const { return callCount; }

  void* DeletingDestructor(uint32_t) override { return nullptr; }
  uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) override {
    return Relay({PortSlot::Read, 0, nullptr, 0}, [&] {
      if (readOverride) {
        if (std::optional<uint32_t> status = readOverride(buffer, size, count)) return *status;
      }
      return innerPort.Read(buffer, size, count, timeoutMs);
    });
  }
  uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                 uint32_t timeoutMs) override {
    return Relay({PortSlot::Write, 0, bytes, count},
                 [&] { return innerPort.Write(bytes, count, written, timeoutMs); });
  }
  uint32_t PrepareSend() override {
    return Relay({PortSlot::PrepareSend, 0, nullptr, 0}, [&] { return innerPort.PrepareSend(); });
  }
  uint32_t BeginTransfer() override {
    return Relay({PortSlot::BeginTransfer, 0, nullptr, 0},
                 [&] { return innerPort.BeginTransfer(); });
  }
  uint32_t EndTransfer() override {
    return Relay({PortSlot::EndTransfer, 0, nullptr, 0}, [&] { return innerPort.EndTransfer(); });
  }

 private:
  template <typename Call>
  uint32_t Relay(RelayCall call, Call&& forward) {
    call.index = callCount++;
    if (hook) {
      if (std::optional<uint32_t> status = hook(call)) return *status;
    }
    const uint32_t status = forward();
    if (after) after(call, status);
    return status;
  }

  IPort& innerPort;
  Hook hook;
  After after;
  ReadOverride readOverride;
  uint32_t callCount = 0;
};

#endif  // PALVEX_TESTS_SUPPORT_RELAY_PORT_H
