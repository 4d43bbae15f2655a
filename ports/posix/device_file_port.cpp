/*
 * Opens a device file such as a USB printer as a byte stream, and lists the printer devices under
 * /dev/usb. Open refuses an empty path or a directory, opens without blocking, takes the exclusive
 * lock and only then builds the StreamCore; a failure fills the caller's PortError and gives a
 * null pointer. The listing reads directory names and sysfs text without opening a device, so a
 * printer in use is listed too.
 */
#include "palvex/ports/device_file_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "ports/posix/device_path.h"
#include "ports/posix/exclusive_line.h"
#include "ports/os_status.h"
#include "ports/stream_core.h"

namespace palvex::ports {
namespace {

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A missing or empty file gives 0. Text that does not start as a hex number makes stoul throw,
// which AddUsbIdentifiers catches. "1a2b" gives 0x1a2b, which is 6699.
uint16_t ReadHex(const std::string& path) {
  const std::string text = ReadLine(path);
  if (text.empty()) return 0;
  return static_cast<uint16_t>(std::stoul(text, nullptr, 16));
}

// The USB device of a printer-class device node sits above its interface in sysfs.
void AddUsbIdentifiers(const std::string& name, PrinterDeviceInfo* info) {
  const std::string device = "/sys/class/usbmisc/" + name + "/device/../";
  try {
    info->usbVendor = ReadHex(device + "idVendor");
    info->usbProduct = ReadHex(device + "idProduct");
  } catch (const std::exception&) {
    // Both go back to 0, so that a vendor already read is not left beside a product that could not
    // be.
    info->usbVendor = info->usbProduct = 0;
  }
  info->manufacturer = ReadLine(device + "manufacturer");
  info->product = ReadLine(device + "product");
  info->serial = ReadLine(device + "serial");
}

}  // namespace

std::unique_ptr<DeviceFilePort> DeviceFilePort::Open(const DeviceFileOptions& options,
                                                     PortError* error) {
  PortError ignored;
  PortError& failure = error != nullptr ? *error : ignored;
  failure = PortError{};
  if (options.path.empty()) {
    failure = PlainError(PALVEX_PORT_INVALID_ARGUMENT, "no device file named");
    return nullptr;
  }
  if (auto unfit = UnfitDevice(options.path, false)) {
    failure = *unfit;
    return nullptr;
  }
  const int fd = open(options.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure = OpenLineError(errno, options.path);
    return nullptr;
  }
  // The lock needs an open descriptor, so a refusal here has to close it again.
  if (auto inUse = HoldExclusively(fd, options.path, isatty(fd) == 1)) {
    close(fd);
    failure = *inUse;
    return nullptr;
  }
  auto core = std::make_unique<detail::StreamCore>(fd, detail::StreamCore::Kind::Device,
                                                   options.quietGapMs);
  return std::unique_ptr<DeviceFilePort>(new DeviceFilePort(std::move(core)));
}

std::vector<PrinterDeviceInfo> ListPrinterDevices() {
  std::vector<PrinterDeviceInfo> found;
  DIR* dir = opendir("/dev/usb");
  if (dir == nullptr) return found;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind("lp", 0) != 0) continue;
    PrinterDeviceInfo info;
    info.path = "/dev/usb/" + name;
    AddUsbIdentifiers(name, &info);
    found.push_back(std::move(info));
  }
  closedir(dir);
  // readdir promises no order. Paths compare as text, so lp10 comes before lp2.
  std::sort(found.begin(), found.end(),
            [](const PrinterDeviceInfo& a, const PrinterDeviceInfo& b) { return a.path < b.path; });
  return found;
}

}  // namespace palvex::ports
