// A printer-class device file such as /dev/usb/lp0, or any file, FIFO or terminal that
// can be opened for reading and writing. End of file counts as "nothing more yet" (a
// printer device has no end); a hang-up or EIO means the device is gone. The user needs
// write access, usually through the group "lp" (USB printers) or a udev rule.
// Answer completion and the error table: palvex/ports/stream_port.h.
#ifndef PALVEX_PORTS_DEVICE_FILE_PORT_H
#define PALVEX_PORTS_DEVICE_FILE_PORT_H

#include <memory>
#include <string>
#include <vector>

#include "palvex/ports/stream_port.h"

namespace palvex::ports {

struct DeviceFileOptions : StreamOptions {
  std::string path;
};

class PALVEX_PORTS_API DeviceFilePort final : public StreamPort {
 public:
  /// Opens `options.path` for reading and writing; null with `*error` filled (when
  /// given) on failure.
  static std::unique_ptr<DeviceFilePort> Open(const DeviceFileOptions& options,
                                              PortError* error);

 private:
  using StreamPort::StreamPort;
};

/// A printer device file present on this machine, with the USB identifiers of its
/// device when it has them (0 otherwise).
struct PrinterDeviceInfo {
  std::string path;          ///< "/dev/usb/lp0"
  uint16_t usbVendor = 0;
  uint16_t usbProduct = 0;
  std::string manufacturer;  ///< as the device reports it, may be empty
  std::string product;
  std::string serial;
};

/// The printer device files present (/dev/usb/lp*), in name order.
PALVEX_PORTS_API std::vector<PrinterDeviceInfo> ListPrinterDevices();

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_DEVICE_FILE_PORT_H
