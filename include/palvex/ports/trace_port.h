/**
 * @file palvex/ports/trace_port.h
 * @brief A wrapper around any port that logs every call and the bytes both ways.
 */
#ifndef PALVEX_PORTS_TRACE_PORT_H
#define PALVEX_PORTS_TRACE_PORT_H

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "palvex/ports/stream_port.h"

/**
 * @defgroup palvex_ports_trace Trace wrapper
 * @ingroup palvex_ports
 * @brief Logging what a port carries, for debugging a printer.
 *
 * A TracePort wraps any port and writes every call, its status and the bytes both ways
 * as hex, with time stamps, to a stream. It changes nothing of what passes through.
 *
 * @verbatim
[     0.000] BeginTransfer -> 0x00000000
[     0.051] PrepareSend -> 0x00000000
[     0.052] Write 2 bytes -> 0x00000000 taken 2
               0000  1B 40
[    50.310] Read 65791 bytes -> 0x00000000 got 4
               0000  37 5C 30 00
@endverbatim
 *
 * Each line: when the call began (milliseconds since the wrapper was made, to the
 * microsecond), the call with the size or count it was given, the status it returned and
 * the count it reported; then the bytes (for Write every byte offered, for Read the bytes
 * handed over), 32 to a line, each line with its offset. The stream is flushed after
 * every call, so that a trace cut short by a crash still holds the last call.
 *
 * A trace that cannot be written (a full disk, a closed pipe) never changes what passes
 * through either: the calls go on, and TracePort::Failure() tells from which call on the
 * trace is missing and why, with the system's reason when a system call failed.
 */

namespace palvex::ports {

/// @addtogroup palvex_ports_trace
/// @{

/// The trace wrapper: an IPort that passes every call to another and logs it.
class PALVEX_PORTS_API TracePort final : public Port {
 public:
  /// Wraps a port.
  /// @param[in] inner the port to wrap; kept by the caller, alive as long as this.
  /// @param[out] out where the trace goes; alive as long as this.
  /// @param[in] nowUs the time source in microseconds; empty: the machine's monotonic
  ///            clock.
  TracePort(IPort& inner, std::ostream& out, std::function<uint64_t()> nowUs = {});
  ~TracePort() override;

  uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) override;
  uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                 uint32_t timeoutMs) override;
  uint32_t PrepareSend() override;
  uint32_t BeginTransfer() override;
  uint32_t EndTransfer() override;

  /// Why the trace is incomplete: "" while every call has been written; otherwise words
  /// for the first failure of the stream, e.g. "the trace stopped at call 3 (Write): No
  /// space left on device (errno 28)". The stream is left as it is (no further writes
  /// are tried on a failed stream).
  /// @return the words; valid as long as this.
  const std::string& Failure() const;

 private:
  void Stamp(uint64_t atUs);
  void Bytes(const uint8_t* bytes, uint32_t count);
  int BeginEntry();
  void EndEntry(const char* call, int savedErrno);

  IPort& inner_;
  std::ostream& out_;
  std::function<uint64_t()> nowUs_;
  uint64_t startUs_;
  uint64_t calls_ = 0;
  std::string failure_;
};

/// @}

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_TRACE_PORT_H
