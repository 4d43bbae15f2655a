/**
 * @file palvex/ports/stream_port.h
 * @brief What the stream ports of palvex_ports (TCP, serial line, device file) share: the
 *        answer completion, the table of the system's errors, the base classes.
 */
#ifndef PALVEX_PORTS_STREAM_PORT_H
#define PALVEX_PORTS_STREAM_PORT_H

#include <cstdint>
#include <memory>
#include <string>

#include "palvex/port.h"
#include "palvex/ports/ports_api.h"

/**
 * @defgroup palvex_ports_stream Stream ports
 * @ingroup palvex_ports
 * @brief Ports over a byte stream: TCP, serial line, device file.
 *
 * @section palvex_ports_completion Answer completion
 * The engine ends a receive only on a Read() with status #PALVEX_PORT_OK, but a byte
 * stream has no message boundaries, so these ports decide themselves when an answer is
 * complete. Read() waits up to its time-out for bytes and reports #PALVEX_PORT_OK once the
 * bytes received end a complete answer in one of the forms the library reads:
 * - a frame that begins with "7" (0x37) or "?" (0x3F): up to its terminating 0x00;
 * - a length-prefixed frame ("S" (0x53), then "$" or "#", a status byte and a 2-byte
 *   little-endian length n): with all its n counted bytes, which may include 0x00;
 *   "S" followed by any other byte ends, like the first form, at its 0x00.
 *
 * Bytes before a frame's first byte are handed over with it. Bytes that begin no such
 * frame (a one-byte status answer, noise) count as complete once the line has stayed
 * quiet for the gap (StreamOptions::quietGapMs, default 50 ms). An unfinished frame never
 * ends on the gap, so an answer that arrives in pieces with long pauses is joined whole.
 * Until the answer is complete Read() hands over what it has with #PALVEX_PORT_TIMEOUT;
 * it never hands over bytes past an answer's end: those begin the next answer.
 * PrepareSend() starts a new exchange: the rest of an unfinished answer already handed
 * over is forgotten (bytes received and not yet handed over are kept).
 *
 * @section palvex_ports_bound Bytes held
 * A stream port holds at most #palvex::ports::kStreamHeldLimit bytes received and not yet
 * handed over: four of the engine's Reads (65791 bytes each). Beyond that it reads nothing
 * more from the line until Read() has taken some: the rest waits in the system's buffers,
 * and over TCP the peer's sending slows down to what the engine takes (a serial line
 * delivers far less than the bound between two of the engine's Reads). So an answer far
 * over the engine's byte bounds costs the process no more memory than those bounds, and
 * the engine gives it up with #PALVEX_ERROR_MALFORMED (-9991) once its bound is passed. While the port is full, Read() hands over a piece at
 * once with #PALVEX_PORT_TIMEOUT instead of waiting for its time-out, and the quiet gap
 * does not run: bytes that begin no frame end only once the line has stayed quiet with
 * room to spare.
 *
 * @section palvex_ports_errors Errors of the system
 * What the operating system's errors become: the port status, and in brackets the result
 * code that the engine (and palvex_port_open()) gives for it.
 *
 * When opening:
 * - #PALVEX_PORT_UNAVAILABLE (-60): connection refused (ECONNREFUSED), host or network
 *   unreachable or down (EHOSTUNREACH, ENETUNREACH, EHOSTDOWN, ENETDOWN, EADDRNOTAVAIL),
 *   host name not found, no such device or file (ENOENT, ENODEV, ENXIO, ENOTDIR),
 *   permission denied (EACCES, EPERM), device in use (EBUSY), read-only (EROFS); a
 *   serial line or device file that another port holds (each opens its line for itself
 *   alone: a lock that every palvex process takes, and TIOCEXCL on a terminal), with
 *   words that name the holding process where the system tells it; a network printer
 *   busy with another client (TcpPort).
 * - #PALVEX_PORT_TIMEOUT (-64): the connect time-out ran out (ETIMEDOUT).
 * - #PALVEX_PORT_INVALID_ARGUMENT (-5000): a bad address or option (EINVAL), a file that
 *   is not a serial line, a speed the line cannot be set to.
 * - #PALVEX_PORT_IO_ERROR (-50): any other error.
 *
 * When reading and writing:
 * - #PALVEX_PORT_DISCONNECTED (-60): the connection reset, aborted or closed by the peer
 *   (ECONNRESET, ECONNABORTED, EPIPE, ENOTCONN, ESHUTDOWN, end of stream on a socket,
 *   ETIMEDOUT from keep-alive); the device gone: unplugged or hung up (EIO, ENODEV, ENXIO,
 *   hang-up of a serial line or device file).
 * - #PALVEX_PORT_BUSY: Write() could not take a byte within its time-out (the printer's
 *   buffer is full); the engine tries again after 100 ms.
 * - #PALVEX_PORT_READ_FAILED (-50): any other error of a read.
 * - #PALVEX_PORT_WRITE_FAILED (-50): any other error of a write.
 *
 * Write() hands the line what it accepts within its time-out. When that was only part of
 * the bytes, it reports #PALVEX_PORT_OK with the count taken: the engine sends the rest at
 * once and its send time-out starts again, so a long block over a slow line is not cut
 * off while it still moves. Only a Write() that could take nothing reports
 * #PALVEX_PORT_BUSY.
 *
 * On Windows the same statuses come from Winsock and Win32 codes:
 * - when opening: #PALVEX_PORT_UNAVAILABLE for connection refused (WSAECONNREFUSED), host
 *   or network unreachable or down (WSAEHOSTUNREACH, WSAENETUNREACH, WSAEHOSTDOWN,
 *   WSAENETDOWN, WSAEADDRNOTAVAIL), host name not found (WSAHOST_NOT_FOUND, WSANO_DATA),
 *   no such COM port, device or file (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
 *   ERROR_DEV_NOT_EXIST, ERROR_BAD_UNIT, ERROR_NOT_READY), access denied
 *   (ERROR_ACCESS_DENIED: for a COM port also what Windows says when another program has
 *   it open), in use (ERROR_SHARING_VIOLATION, ERROR_BUSY: the words say another program
 *   holds the line), write-protected (ERROR_WRITE_PROTECT); #PALVEX_PORT_TIMEOUT for
 *   WSAETIMEDOUT, ERROR_SEM_TIMEOUT and ERROR_TIMEOUT; #PALVEX_PORT_INVALID_ARGUMENT for
 *   WSAEINVAL, ERROR_INVALID_PARAMETER (such as a speed the COM port refuses) and
 *   ERROR_INVALID_NAME; #PALVEX_PORT_IO_ERROR for any other code.
 * - when reading and writing: #PALVEX_PORT_DISCONNECTED for WSAECONNRESET, WSAECONNABORTED,
 *   WSAENETRESET, WSAENOTCONN, WSAESHUTDOWN, WSAETIMEDOUT (keep-alive), the peer's close,
 *   ERROR_BROKEN_PIPE, ERROR_NETNAME_DELETED, and a device gone (ERROR_DEVICE_NOT_CONNECTED,
 *   ERROR_DEV_NOT_EXIST, ERROR_BAD_COMMAND, ERROR_GEN_FAILURE: a USB adapter unplugged);
 *   #PALVEX_PORT_READ_FAILED or #PALVEX_PORT_WRITE_FAILED for any other code.
 * PortError::osError then holds the Windows code, and the words end in "(error N)".
 *
 * Once a read or write has failed (the connection or device lost, or any other error of
 * the system), every later call returns that same status (Read() still hands over a
 * complete answer received before the failure first).
 *
 * BeginTransfer() and EndTransfer() do nothing on the line; PrepareSend() only starts the
 * new exchange (above). All three return #PALVEX_PORT_OK, or the status of that failure.
 * Slot 0 does nothing: delete the object, or close it with palvex_port_close() when
 * palvex_port_open() opened it.
 *
 * Threads: one engine on one thread at a time, as every IPort.
 */

/// The C++ interface of the palvex_ports library.
namespace palvex::ports {

/// @addtogroup palvex_ports_stream
/// @{

/// Why a port could not be opened.
struct PortError {
  uint32_t status = PALVEX_PORT_OK;  ///< port status (@ref palvex_ports_errors)
  int osError = 0;      ///< errno (on Windows the Win32 or Winsock code); 0 when not the system's
  std::string message;  ///< words, with the system's own
};

/// The result code (palvex/palvex.h) that the engine gives for a port status.
/// @param[in] status a port status (@ref palvex_port_status).
/// @return the result code, #PALVEX_SUCCESS for #PALVEX_PORT_OK.
PALVEX_PORTS_API int32_t ResultOfPortStatus(uint32_t status);

/// Base of every port that palvex_ports makes: an IPort its owner may delete.
class PALVEX_PORTS_API Port : public IPort {
 public:
  Port() = default;
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;
  /// Releases what the port holds (closes its connection or device).
  virtual ~Port();
  /// Slot 0: does nothing, since the library never calls it.
  /// @param[in] flags ignored.
  /// @return null.
  void* DeletingDestructor(uint32_t flags) override;
};

/// The most bytes a stream port holds received and not yet handed over
/// (@ref palvex_ports_bound): four of the engine's Reads of 65791 bytes.
constexpr uint32_t kStreamHeldLimit = 4 * 65791;

/// The options every stream port takes.
struct StreamOptions {
  /// Quiet time after which bytes that begin no known answer frame count as complete.
  uint32_t quietGapMs = 50;
};

/// @cond PALVEX_INTERNAL
namespace detail {
class StreamCore;
}
/// @endcond

/// A port over an open file descriptor, with the answer completion above. Made by
/// TcpPort::Connect(), SerialPort::Open() and DeviceFilePort::Open().
class PALVEX_PORTS_API StreamPort : public Port {
 public:
  ~StreamPort() override;
  uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) override;
  uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                 uint32_t timeoutMs) override;
  uint32_t PrepareSend() override;
  uint32_t BeginTransfer() override;
  uint32_t EndTransfer() override;

 protected:
  /// For the ports of this library: takes the working part that holds the descriptor.
  /// @param[in] core the descriptor with its reading, writing and answer completion.
  explicit StreamPort(std::unique_ptr<detail::StreamCore> core);

 private:
  std::unique_ptr<detail::StreamCore> core_;
};

/// @}

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_STREAM_PORT_H
