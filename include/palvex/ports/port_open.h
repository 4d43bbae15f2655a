/*
 * Opening a port object from a text address (library palvex_ports).
 *
 * The same addresses that the palvex tool's --port option takes:
 *
 *   sim                          a simulated printer inside this process (real clock,
 *                                default device document, no blocks): palvex tried
 *                                without hardware
 *   tcp://HOST[:PORT]            a network printer's data port (default 9100); HOST a
 *                                name, an IPv4 address or an IPv6 address in brackets
 *                                ("tcp://[::1]:9100")
 *   serial:DEVICE                a serial line, e.g. "serial:/dev/ttyUSB0", with options
 *       [?baud=N&data=5..8&parity=none|even|odd&stop=1|2&flow=none|rtscts|xonxoff]
 *                                (defaults: 9600 baud, 8 data bits, no parity, 1 stop
 *                                bit, no flow control)
 *   file:PATH                    a device file such as /dev/usb/lp0, or any file or FIFO
 *                                that can be opened for reading and writing
 *
 * Every stream address (tcp, serial, file) also takes "gap=MS", the quiet time after
 * which bytes that form no known answer count as complete (default 50), and tcp takes
 * "connect=MS", the connect time-out (default 3000): "tcp://printer:9100?connect=500".
 * Options are joined with "&"; an unknown option or a bad value is refused.
 *
 * How the stream ports decide that an answer is complete, and how the operating
 * system's errors become port statuses: palvex/ports/stream_port.h.
 *
 * Threads: an opened port serves one engine on one thread at a time, as every IPort.
 */
#ifndef PALVEX_PORTS_PORT_OPEN_H
#define PALVEX_PORTS_PORT_OPEN_H

#include <stddef.h>
#include <stdint.h>

#include "palvex/palvex.h"
#include "palvex/port.h"
#include "palvex/ports/ports_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Opens the port that `uri` names.
 *
 * @param uri        the address, a zero-terminated text (forms above)
 * @param port       receives the port object; null on failure. Hand it to Initialize;
 *                   close it with palvex_port_close after Finalize.
 * @param error      receives words on failure ("" on success), zero-terminated and cut
 *                   to `errorSize`; may be null when `errorSize` is 0
 * @param errorSize  capacity of `error` in bytes
 * @return 1 (PALVEX_SUCCESS) when the port is open; otherwise a result code of
 *         palvex/palvex.h:
 *           PALVEX_ERROR_INVALID_ARGUMENT  null `uri` or `port`, an address of no known
 *                                          form, an unknown option or a bad value
 *           PALVEX_ERROR_PORT_UNAVAILABLE  nobody listening, host or device not found,
 *                                          permission denied, device in use
 *           PALVEX_ERROR_TIMEOUT           the connect time-out ran out
 *           PALVEX_ERROR_PORT_IO           any other failure of the system
 */
PALVEX_PORTS_API int32_t palvex_port_open(const char* uri, IPort** port, char* error,
                                          size_t errorSize);

/** Closes a port that palvex_port_open opened and frees it; null is ignored. Only for
 *  ports of palvex_port_open, and only once no engine uses it any more. */
PALVEX_PORTS_API void palvex_port_close(IPort* port);

#ifdef __cplusplus
}  // extern "C"

#include <memory>
#include <string>

namespace palvex::ports {

/// Closes a port of palvex_port_open / OpenPort.
struct PortCloser {
  void operator()(IPort* port) const { palvex_port_close(port); }
};

/// An owning pointer to an opened port.
using PortPtr = std::unique_ptr<IPort, PortCloser>;

/// Opens the port that `uri` names (forms above). On failure returns null and, when
/// `error` is given, stores words in it; `result`, when given, receives the result code
/// that palvex_port_open would return. Throws nothing but std::bad_alloc.
PALVEX_PORTS_API PortPtr OpenPort(const std::string& uri, std::string* error = nullptr,
                                  int32_t* result = nullptr);

}  // namespace palvex::ports

#endif  // __cplusplus

#endif /* PALVEX_PORTS_PORT_OPEN_H */
