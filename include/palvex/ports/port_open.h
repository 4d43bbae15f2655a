/**
 * @file palvex/ports/port_open.h
 * @brief Opening a port object from a text address (library palvex_ports).
 */
#ifndef PALVEX_PORTS_PORT_OPEN_H
#define PALVEX_PORTS_PORT_OPEN_H

#include <stddef.h>
#include <stdint.h>

#include "palvex/palvex.h"
#include "palvex/port.h"
#include "palvex/ports/ports_api.h"

/**
 * @defgroup palvex_ports Ports library
 * @brief Ready-made port objects, a library of its own (palvex_ports) beside libpalvex.
 *
 * A host that talks to a network printer, a serial line or a printer device file need not
 * write its own IPort: palvex_port_open() opens one from an address such as
 * `tcp://192.0.2.10`, and the C++ classes below open them with options. The library also
 * holds a trace wrapper (palvex::ports::TracePort) that logs what any port carries. Link
 * with palvex_ports (CMake target palvex::ports, pkg-config palvex-ports) besides palvex.
 * palvex/ports/port_open.h is C and C++; the other headers of palvex/ports/ are C++17.
 */

/**
 * @defgroup palvex_ports_open Opening a port by address
 * @ingroup palvex_ports
 * @brief One function opens every kind of port from a text address.
 *
 * The same addresses that the palvex tool's --port option takes:
 *
 * - `sim`: a simulated printer inside this process (real clock, default device document,
 *   no blocks): palvex tried without hardware.
 * - `tcp://HOST[:PORT]`: a network printer's data port (default 9100); HOST a name, an
 *   IPv4 address or an IPv6 address in brackets (`tcp://[::1]:9100`); an IPv6 address
 *   without them (`tcp://::1`) is refused with a hint to the brackets.
 * - `serial:DEVICE`: a serial line, e.g. `serial:/dev/ttyUSB0`; anything but a terminal
 *   device (a directory, a regular file, /dev/null) is refused with words that say what
 *   it is.
 * - `file:PATH`: a device file such as /dev/usb/lp0, or any file or FIFO that can be
 *   opened for reading and writing; a directory is refused in the same words.
 *
 * On Windows (`palvex_ports.dll`): `serial:COM3`, any COM number (`serial:COM12` opens
 * `\\.\COM12`, the only name under which COM10 and above exist; `serial:\\.\COM12`
 * works too), with the same options; a file that is no COM port is refused. A COM port by
 * its name alone (`COM3`, `com3` or `\\.\COM3`, numbers 1 to 255) is the same line at the
 * default parameters, and takes no options (give them as `serial:COM3?baud=...`).
 * `file:PATH`: any path that CreateFile opens for reading and writing, such as a USB
 * printer-class device interface from palvex::ports::ListPrinterDevices()
 * (`file:\\?\usb#vid_...`); a directory is refused. A COM port and a device file are
 * opened for this process alone (share mode 0): a second open, by any program, is told
 * that the line is in use.
 *
 * Options follow a "?" and are joined with "&"; an unknown option, a bad value or an
 * option given twice (`tcp://printer?connect=5&connect=9`) is refused. `sim` takes none.
 * - Every stream address (tcp, serial, file): `gap=MS` (1 to 60000, default 50), the quiet
 *   time after which bytes that form no known answer count as complete.
 * - tcp: `connect=MS` (1 to 600000, default 3000), the connect time-out:
 *   `tcp://printer:9100?connect=500`; `retry=N` (0 to 10, default 0), further attempts
 *   after a connect that was refused, closed at once by a busy printer, timed out or found
 *   the host unreachable, 250 ms apart, the pause doubled each time up to 2 s:
 *   `tcp://printer?retry=3` tries for up to 1.75 s of pauses besides the attempts.
 * - serial: `baud=N` (50 to 4000000, default 9600), `data=5..8` (default 8),
 *   `parity=none|even|odd` (default none), `stop=1|2` (default 1) and
 *   `flow=none|rtscts|xonxoff` (default none): `serial:/dev/ttyUSB0?baud=115200&flow=rtscts`.
 *
 * How the stream ports decide that an answer is complete, and how the operating system's
 * errors become port statuses: @ref palvex_ports_stream.
 *
 * Threads: an opened port serves one engine on one thread at a time, as every IPort.
 * @{
 */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Opens the port that an address names.
 *
 * @param[in] uri the address, zero terminated (forms above).
 * @param[out] port receives the port object; null on failure. Hand it to Initialize();
 *             close it with palvex_port_close() after Finalize().
 * @param[out] error receives words on failure ("" on success), zero terminated and cut to
 *             @p errorSize bytes; may be null when @p errorSize is 0.
 * @param[in] errorSize capacity of @p error in bytes.
 * @retval PALVEX_SUCCESS the port is open.
 * @retval PALVEX_ERROR_INVALID_ARGUMENT null @p uri or @p port, an address of no known
 *         form, an unknown option, a bad value or an option given twice; a directory, a
 *         path that is not a serial line for `serial:`, or a speed that a terminal unknown
 *         to libserialport cannot take.
 * @retval PALVEX_ERROR_PORT_UNAVAILABLE nobody listening, host or device not found,
 *         permission denied, device in use.
 * @retval PALVEX_ERROR_TIMEOUT the connect time-out ran out.
 * @retval PALVEX_ERROR_PORT_IO any other failure of the system, or memory ran out.
 */
PALVEX_PORTS_API int32_t palvex_port_open(const char* uri, IPort** port, char* error,
                                          size_t errorSize);

/** Closes a port that palvex_port_open() opened and frees it. Only for ports of
 *  palvex_port_open(), and only once no engine uses it any more.
 *  @param[in] port the port; null is ignored. */
PALVEX_PORTS_API void palvex_port_close(IPort* port);

/** @} */

#ifdef __cplusplus
}  // extern "C"

#include <memory>
#include <string>

namespace palvex::ports {

/// @addtogroup palvex_ports_open
/// @{

/// Closes a port of palvex_port_open() or OpenPort(): the deleter of PortPtr.
struct PortCloser {
  /// Closes @p port with palvex_port_close().
  /// @param[in] port the port; null is ignored.
  void operator()(IPort* port) const { palvex_port_close(port); }
};

/// An owning pointer to an opened port.
using PortPtr = std::unique_ptr<IPort, PortCloser>;

/// Opens the port that an address names (forms above). Throws nothing but std::bad_alloc.
/// @param[in] uri the address.
/// @param[out] error when given, receives words on failure ("" on success).
/// @param[out] result when given, receives the result code that palvex_port_open() would
///             return.
/// @return the open port; null on failure.
PALVEX_PORTS_API PortPtr OpenPort(const std::string& uri, std::string* error = nullptr,
                                  int32_t* result = nullptr);

/// The printer that an address names, in one spelling, for telling whether two addresses
/// reach the same printer (`palvex fleet` refuses an inventory that lists one twice).
/// - tcp: `tcp://HOST:PORT`, the default port filled in; a numeric address as the connect
///   reads it, in its one short form (`tcp://010.0.0.1` is `tcp://8.0.0.1:9100`, as
///   inet_aton reads a leading 0; `tcp://[0:0::1]` is `tcp://[::1]:9100`; an IPv4-mapped
///   IPv6 address is the IPv4 address); a name in lower case.
/// - serial and file: `device:PATH` alike (one device either way), the path without
///   repeated "/" and "." parts. On Windows the path in lower case, and a COM port as
///   `device:\\.\comN` however it is given (`COM3`, `serial:\\.\COM3?baud=9600`).
/// - `sim`: `sim` (every one is a printer of its own: the caller decides).
///
/// Options are left out: they change how a printer is reached, not which. Nothing is
/// looked up: a name and an address of one printer, or two names of it, stay apart.
/// Throws nothing but std::bad_alloc.
/// @param[in] uri the address.
/// @param[out] error when given, receives words when the address is refused ("" else).
/// @return the key; "" when the address is refused.
PALVEX_PORTS_API std::string PrinterKeyOfAddress(const std::string& uri,
                                                 std::string* error = nullptr);

/// @}

}  // namespace palvex::ports

#endif  // __cplusplus

#endif /* PALVEX_PORTS_PORT_OPEN_H */
