// ports: the serial ports and printer device files present, as the --port addresses that
// reach them, with their USB identifiers.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "palvex/ports/device_file_port.h"
#include "palvex/ports/serial_port.h"

namespace palvex::cli {
namespace {

// Prints one line per port: the address, then the USB text and a description where there are any.
// Standard output carries these lines alone; notices go to stderr, so a script can read the
// addresses.
std::string UsbText(uint16_t vendor, uint16_t product, const std::string& manufacturer,
                    const std::string& name, const std::string& serial) {
  // Two zero ids count as no USB identity, even if names are set. Device files rely on this, as
  // they are passed without a check like `port.usb`.
  if (vendor == 0 && product == 0) return "";
  char ids[16];
  // Ids are padded to four hex digits: 0x1a2b and 0x3c give "1a2b:003c", nine characters and the
  // terminator, within the 16 bytes.
  std::snprintf(ids, sizeof ids, "%04x:%04x", vendor, product);
  std::string text = std::string("USB ") + ids;
  if (!manufacturer.empty()) text += " " + manufacturer;
  if (!name.empty()) text += " " + name;
  if (!serial.empty()) text += " serial " + serial;
  return text;
}

void PrintLine(const std::string& address, const std::string& usb, const std::string& words) {
  std::string line = address;
  if (!usb.empty()) line += "  " + usb;
  if (!words.empty()) line += "  (" + words + ")";
  std::printf("%s\n", line.c_str());
}

}  // namespace

void RunPorts() {
  std::string error;
  const std::vector<ports::SerialPortInfo> serial = ports::ListSerialPorts(&error);
  const std::vector<ports::PrinterDeviceInfo> devices = ports::ListPrinterDevices();
  for (const auto& port : serial) {
    PrintLine("serial:" + port.device,
              port.usb ? UsbText(port.usbVendor, port.usbProduct, port.manufacturer, port.product,
                                 port.serial)
                       : "",
              port.description);
  }
  for (const auto& device : devices) {
    PrintLine("file:" + device.path,
              UsbText(device.usbVendor, device.usbProduct, device.manufacturer, device.product,
                      device.serial),
              "");
  }
  // A listing error is reported only after both loops, so it does not keep the device files from
  // being printed.
  if (!error.empty()) {
    std::fprintf(stderr, "the serial ports could not be listed: %s\n", error.c_str());
  }
  // Can follow the error above; neither notice throws.
  if (serial.empty() && devices.empty()) {
    std::fprintf(stderr, "no serial ports and no printer device files found\n");
  }
}

}  // namespace palvex::cli
