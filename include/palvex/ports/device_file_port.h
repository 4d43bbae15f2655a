/**
 * @file palvex/ports/device_file_port.h
 * @brief A printer-class device file such as /dev/usb/lp0, and the list of those present.
 */
#ifndef PALVEX_PORTS_DEVICE_FILE_PORT_H
#define PALVEX_PORTS_DEVICE_FILE_PORT_H

#include <memory>
#include <string>
#include <vector>

#include "palvex/ports/stream_port.h"

namespace palvex::ports {

/// @addtogroup palvex_ports_stream
/// @{

/// Which file DeviceFilePort::Open() opens.
struct DeviceFileOptions : StreamOptions {
  std::string path;  ///< "/dev/usb/lp0", or any file, FIFO or terminal
};

/// A printer-class device file such as /dev/usb/lp0, or any file, FIFO or terminal that
/// can be opened for reading and writing. End of file counts as "nothing more yet" (a
/// printer device has no end); a hang-up or EIO means the device is gone. The user needs
/// write access, usually through the group "lp" (USB printers) or a udev rule.
/// On Windows: any path that CreateFile opens for reading and writing (a USB printer-class
/// device interface, a named pipe, a file), opened for this process alone; the reads and
/// writes complete as the device's driver completes them.
/// Answer completion and the error table: @ref palvex_ports_stream.
class PALVEX_PORTS_API DeviceFilePort final : public StreamPort {
 public:
  /// Opens `options.path` for reading and writing.
  /// @param[in] options the path and the quiet gap.
  /// @param[out] error when given, why the open failed (cleared first).
  /// @return the open port; null on failure.
  static std::unique_ptr<DeviceFilePort> Open(const DeviceFileOptions& options, PortError* error);

 private:
  using StreamPort::StreamPort;
};

/// A printer device file present on this machine, with the USB identifiers of its
/// device when it has them.
struct PrinterDeviceInfo {
  std::string path;          ///< "/dev/usb/lp0"
  uint16_t usbVendor = 0;    ///< the USB vendor identifier; 0 when not known
  uint16_t usbProduct = 0;   ///< the USB product identifier; 0 when not known
  std::string manufacturer;  ///< as the device reports it; may be empty
  std::string product;       ///< the product name the device reports; may be empty
  std::string serial;        ///< the serial number the device reports; may be empty
};

/// The printer device files present (/dev/usb/lp*; on Windows the USB printer-class device
/// interfaces, each path one for DeviceFileOptions::path).
/// @return them in name order; empty when there are none.
PALVEX_PORTS_API std::vector<PrinterDeviceInfo> ListPrinterDevices();

/// @}

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_DEVICE_FILE_PORT_H
