// A serial line (RS-232, or a USB serial adapter) through libserialport: device, speed,
// data bits, parity, stop bits and flow control. Input waiting from before the open is
// discarded. The user needs access to the device, usually through the group "dialout".
// Answer completion and the error table: palvex/ports/stream_port.h.
#ifndef PALVEX_PORTS_SERIAL_PORT_H
#define PALVEX_PORTS_SERIAL_PORT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "palvex/ports/stream_port.h"

namespace palvex::ports {

enum class Parity { None, Even, Odd };
enum class FlowControl { None, RtsCts, XonXoff };

struct SerialOptions : StreamOptions {
  std::string device;  ///< "/dev/ttyUSB0", "/dev/ttyS0"
  uint32_t baud = 9600;
  uint8_t dataBits = 8;  ///< 5 to 8
  Parity parity = Parity::None;
  uint8_t stopBits = 1;  ///< 1 or 2
  FlowControl flow = FlowControl::None;
};

class PALVEX_PORTS_API SerialPort final : public StreamPort {
 public:
  /// Opens and configures the line; null with `*error` filled (when given) on failure.
  static std::unique_ptr<SerialPort> Open(const SerialOptions& options, PortError* error);

 private:
  using StreamPort::StreamPort;
};

/// A serial port present on this machine.
struct SerialPortInfo {
  std::string device;       ///< "/dev/ttyUSB0"
  std::string description;  ///< the system's words for it
  bool usb = false;         ///< a USB device: the fields below are filled where known
  uint16_t usbVendor = 0;
  uint16_t usbProduct = 0;
  std::string manufacturer;
  std::string product;
  std::string serial;
};

/// The serial ports present, in the order the system lists them; empty when none (or
/// when the system's list cannot be read: then `*error`, when given, says why).
PALVEX_PORTS_API std::vector<SerialPortInfo> ListSerialPorts(std::string* error = nullptr);

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_SERIAL_PORT_H
