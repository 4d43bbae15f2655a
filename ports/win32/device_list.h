// The COM ports and USB printer-class devices present, from the system's device lists
// (SetupAPI), with the USB identifiers Windows records for them.
#ifndef PALVEX_PORTS_WIN32_DEVICE_LIST_H
#define PALVEX_PORTS_WIN32_DEVICE_LIST_H

#include <cstdint>
#include <string>
#include <vector>

namespace palvex::ports::detail {

struct DeviceNode {
  std::string portName;       ///< "COM3" (COM ports)
  std::string interfacePath;  ///< what CreateFile opens (printer-class devices)
  std::string friendlyName;
  std::string description;
  std::string manufacturer;
  bool usb = false;  ///< the hardware identifier names a USB vendor and product
  uint16_t usbVendor = 0;
  uint16_t usbProduct = 0;
  std::string serial;  ///< the USB serial number, where the instance identifier holds it
};

/// The COM ports present in COM number order: the ports device class, and the names in
/// HARDWARE\DEVICEMAP\SERIALCOMM that it does not list.
std::vector<DeviceNode> PresentComPorts();

/// The USB printer-class device interfaces present, in path order.
std::vector<DeviceNode> PresentPrinterInterfaces();

/// The vendor and product of a hardware identifier such as "USB\VID_0403&PID_6001&REV_0600"
/// or "FTDIBUS\VID_0403+PID_6001+A1B2C3\0000"; false when it names none.
bool ParseUsbIdentifiers(const std::string& hardwareId, uint16_t* vendor, uint16_t* product);

}  // namespace palvex::ports::detail

#endif  // PALVEX_PORTS_WIN32_DEVICE_LIST_H
