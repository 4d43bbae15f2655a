/**
 * @file palvex/ports/serial_port.h
 * @brief A serial line (RS-232, or a USB serial adapter), and the list of those present.
 */
#ifndef PALVEX_PORTS_SERIAL_PORT_H
#define PALVEX_PORTS_SERIAL_PORT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "palvex/ports/stream_port.h"

namespace palvex::ports {

/// @addtogroup palvex_ports_stream
/// @{

/// Parity of a serial line.
enum class Parity {
  None,  ///< no parity bit
  Even,  ///< even parity
  Odd    ///< odd parity
};

/// Flow control of a serial line.
enum class FlowControl {
  None,    ///< none
  RtsCts,  ///< hardware: RTS and CTS
  XonXoff  ///< software: XON and XOFF characters
};

/// Which line SerialPort::Open() opens, and its settings.
struct SerialOptions : StreamOptions {
  std::string device;                    ///< "/dev/ttyUSB0", "/dev/ttyS0"; "COM3"
  uint32_t baud = 9600;                  ///< speed in bits per second; not 0
  uint8_t dataBits = 8;                  ///< 5 to 8
  Parity parity = Parity::None;          ///< parity bit
  uint8_t stopBits = 1;                  ///< 1 or 2
  FlowControl flow = FlowControl::None;  ///< flow control
};

/// A serial line (RS-232, or a USB serial adapter) through libserialport: device, speed,
/// data bits, parity, stop bits and flow control. A terminal that libserialport does not
/// list (a pseudo-terminal) is set up through termios with the same settings, at one of
/// the standard speeds from 1200 to 921600. Input waiting from before the open is
/// discarded. The user needs access to the device, usually through the group "dialout".
/// On Windows the line is a COM port ("COM3"; COM10 and above are opened as `\\.\COM10`)
/// set up through the communications API (DCB) with the same settings and any speed the
/// driver takes; it is opened for this process alone.
/// Answer completion and the error table: @ref palvex_ports_stream.
class PALVEX_PORTS_API SerialPort final : public StreamPort {
 public:
  /// Opens and configures the line.
  /// @param[in] options the device and its settings.
  /// @param[out] error when given, why the open failed (cleared first).
  /// @return the open port; null on failure.
  static std::unique_ptr<SerialPort> Open(const SerialOptions& options, PortError* error);

 private:
  using StreamPort::StreamPort;
};

/// A serial port present on this machine.
struct SerialPortInfo {
  std::string device;        ///< "/dev/ttyUSB0"
  std::string description;   ///< the system's words for it
  bool usb = false;          ///< a USB device: the fields below are filled where known
  uint16_t usbVendor = 0;    ///< the USB vendor identifier; 0 when not known
  uint16_t usbProduct = 0;   ///< the USB product identifier; 0 when not known
  std::string manufacturer;  ///< as the device reports it; may be empty
  std::string product;       ///< the product name the device reports; may be empty
  std::string serial;        ///< the serial number the device reports; may be empty
};

/// The serial ports present. On Windows the COM ports of the ports device class (with the
/// USB identifiers of a USB serial adapter) and those the serial device map names.
/// @param[out] error when given, cleared, then why the system's list could not be read.
/// @return them in the order the system lists them; empty when there are none or the
///         list cannot be read.
PALVEX_PORTS_API std::vector<SerialPortInfo> ListSerialPorts(std::string* error = nullptr);

/// @}

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_SERIAL_PORT_H
