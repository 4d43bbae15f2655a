// A device file on Windows: any path CreateFile opens for reading and writing (a USB
// printer-class device interface, a COM port, a named pipe, a file), for this process alone,
// read and written with overlapped I/O.
#include "palvex/ports/device_file_port.h"

#include <windows.h>

#include <string>

#include "ports/os_status.h"
#include "ports/stream_core.h"
#include "ports/win32/channels.h"
#include "ports/win32/device_list.h"
#include "ports/win32/device_open.h"

namespace palvex::ports {

std::unique_ptr<DeviceFilePort> DeviceFilePort::Open(const DeviceFileOptions& options,
                                                     PortError* error) {
  PortError ignored;
  PortError& failure = error != nullptr ? *error : ignored;
  failure = PortError{};
  if (options.path.empty()) {
    failure = PlainError(PALVEX_PORT_INVALID_ARGUMENT, "no device file named");
    return nullptr;
  }
  const DWORD attributes = GetFileAttributesA(options.path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    failure = PlainError(PALVEX_PORT_INVALID_ARGUMENT,
                         options.path +
                             " is a directory, not a device file (a printer device "
                             "such as \\\\?\\usb#vid_..., a named pipe or a file)");
    return nullptr;
  }
  // Overlapped, so that a read the driver holds ends with the port's time-out.
  const intptr_t handle =
      detail::OpenExclusively(options.path, options.path, false, &failure, true);
  if (handle < 0) return nullptr;
  auto channel = detail::MakeOverlappedChannel(handle, {});
  if (!channel) {
    failure = OpenError(static_cast<int>(GetLastError()), "cannot open " + options.path);
    return nullptr;
  }
  auto core =
      std::make_unique<detail::StreamCore>(std::move(channel), detail::StreamCore::Kind::Device,
                                           options.quietGapMs);
  return std::unique_ptr<DeviceFilePort>(new DeviceFilePort(std::move(core)));
}

std::vector<PrinterDeviceInfo> ListPrinterDevices() {
  std::vector<PrinterDeviceInfo> found;
  for (const detail::DeviceNode& node : detail::PresentPrinterInterfaces()) {
    PrinterDeviceInfo info;
    info.path = node.interfacePath;
    info.usbVendor = node.usbVendor;
    info.usbProduct = node.usbProduct;
    info.manufacturer = node.manufacturer;
    info.product = node.friendlyName.empty() ? node.description : node.friendlyName;
    info.serial = node.serial;
    found.push_back(std::move(info));
  }
  return found;
}

}  // namespace palvex::ports
