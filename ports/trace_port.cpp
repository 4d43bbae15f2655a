/*
 * Wraps another port and writes each call to a text stream: start time, sizes, status and the
 * bytes as hex. Every call takes the time, runs the inner port, and only then writes its entry
 * between BeginEntry and EndEntry. The inner port's status and errno reach the caller unchanged,
 * even when the stream fails. The first failure of the stream is kept as text for Failure(), while
 * the calls themselves go on.
 */
#include "palvex/ports/trace_port.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

namespace palvex::ports {
namespace {

uint64_t MachineNowUs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string StatusText(uint32_t status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

constexpr uint32_t kBytesPerLine = 32;

}  // namespace

// Without a clock from the caller the machine's steady clock is used. The reading taken here is
// the zero of all the stamps.
TracePort::TracePort(IPort& inner, std::ostream& out, std::function<uint64_t()> nowUs)
    : inner_(inner),
      out_(out),
      nowUs_(nowUs ? std::move(nowUs) : std::function<uint64_t()>(MachineNowUs)),
      startUs_(nowUs_()) {}

TracePort::~TracePort() = default;

const std::string& TracePort::Failure() const { return failure_; }

// errno is cleared for the entry, so that a failure of the stream shows the system's
// reason of this entry only, and given back after it: the wrapper changes nothing the
// caller sees.
int TracePort::BeginEntry() {
  ++calls_;
  const int saved = errno;
  errno = 0;
  return saved;
}

void TracePort::EndEntry(const char* call, int savedErrno) {
  // Flushed before the check, so that a failure to write out buffered text is found in this entry,
  // while errno may still tell why.
  out_.flush();
  // Only the first failure is recorded: later entries find the text already set, and the call
  // number keeps pointing at where the trace broke off.
  if (failure_.empty() && !out_) {
    const int err = errno;
    const std::string where =
        "the trace stopped at call " + std::to_string(calls_) + " (" + call + ")";
    // errno of the C library on every system, so its own words (strerror's).
    failure_ = err != 0 ? where + ": " + std::generic_category().message(err) + " (errno " +
                              std::to_string(err) + ")"
                        : where + ": the stream took no more";
  }
  // Last, since building the message may itself change errno.
  errno = savedErrno;
}

// Milliseconds with the microseconds as three decimals: 1234567 us after the start gives "[
// 1234.567] ".
void TracePort::Stamp(uint64_t atUs) {
  const uint64_t us = atUs - startUs_;
  char text[32];
  std::snprintf(text, sizeof text, "[%6llu.%03llu] ", static_cast<unsigned long long>(us / 1000),
                static_cast<unsigned long long>(us % 1000));
  out_ << text;
}

// 40 bytes give two lines, 32 at offset 0000 and 8 at offset 0020; a count of 0 writes nothing.
void TracePort::Bytes(const uint8_t* bytes, uint32_t count) {
  for (uint32_t at = 0; at < count; at += kBytesPerLine) {
    char offset[40];
    std::snprintf(offset, sizeof offset, "               %04X ", static_cast<unsigned>(at));
    out_ << offset;
    for (uint32_t i = at; i < count && i < at + kBytesPerLine; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned>(bytes[i]));
      out_ << hex;
    }
    out_ << '\n';
  }
}

uint32_t TracePort::Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) {
  // Taken before the call, so the stamp shows when the read began, though the entry appears only
  // once it has returned.
  const uint64_t at = nowUs_();
  const uint32_t status = inner_.Read(buffer, size, count, timeoutMs);
  const int saved = BeginEntry();
  const uint32_t got = count != nullptr ? *count : 0;
  Stamp(at);
  out_ << "Read " << size << " bytes -> " << StatusText(status) << " got " << got << '\n';
  // Bounded by `size`, so that a count larger than the buffer cannot make the dump read past its
  // end.
  if (buffer != nullptr) Bytes(buffer, got <= size ? got : size);
  EndEntry("Read", saved);
  return status;
}

uint32_t TracePort::Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                          uint32_t timeoutMs) {
  const uint64_t at = nowUs_();
  const uint32_t status = inner_.Write(bytes, count, written, timeoutMs);
  const int saved = BeginEntry();
  // A null `written` is passed on to the inner port as it is and shown here as 0 taken.
  const uint32_t taken = written != nullptr ? *written : 0;
  Stamp(at);
  out_ << "Write " << count << " bytes -> " << StatusText(status) << " taken " << taken << '\n';
  // Every byte offered, so that a refused or partial write still shows what was meant.
  if (bytes != nullptr) Bytes(bytes, count);
  EndEntry("Write", saved);
  return status;
}

uint32_t TracePort::PrepareSend() {
  const uint64_t at = nowUs_();
  const uint32_t status = inner_.PrepareSend();
  const int saved = BeginEntry();
  Stamp(at);
  out_ << "PrepareSend -> " << StatusText(status) << '\n';
  EndEntry("PrepareSend", saved);
  return status;
}

uint32_t TracePort::BeginTransfer() {
  const uint64_t at = nowUs_();
  const uint32_t status = inner_.BeginTransfer();
  const int saved = BeginEntry();
  Stamp(at);
  out_ << "BeginTransfer -> " << StatusText(status) << '\n';
  EndEntry("BeginTransfer", saved);
  return status;
}

uint32_t TracePort::EndTransfer() {
  const uint64_t at = nowUs_();
  const uint32_t status = inner_.EndTransfer();
  const int saved = BeginEntry();
  Stamp(at);
  out_ << "EndTransfer -> " << StatusText(status) << '\n';
  EndEntry("EndTransfer", saved);
  return status;
}

}  // namespace palvex::ports
