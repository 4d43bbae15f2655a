// A serial line through the Win32 communications API: "COM3", "\\.\COM10" or any device
// name that the communications functions accept.
#include "palvex/ports/serial_port.h"

#include <windows.h>

#include <cctype>
#include <string>

#include "ports/os_status.h"
#include "ports/serial_frame.h"
#include "ports/stream_core.h"
#include "ports/win32/device_list.h"
#include "ports/win32/device_open.h"

namespace palvex::ports {
namespace {

std::string OptionsText(const SerialOptions& o) {
  return o.device + " at " + std::to_string(o.baud) + " baud";
}

// Takes "COM" in any case and one to three digits, so "com3" and "COM256" pass. "\\.\COM10" does
// not, and DevicePath therefore leaves it as it is.
bool IsComName(const std::string& name) {
  if (name.size() < 4 || name.size() > 6) return false;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return false;
  }
  for (size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// COM1 to COM9 open by their plain names, COM10 and above only in the device namespace;
// every COM name is given there, so that a file named "COM3" in the working folder is not
// what opens.
std::string DevicePath(const std::string& device) {
  return IsComName(device) ? "\\\\.\\" + device : device;
}

// Sets the frame and flow control in a DCB that GetCommState has filled; fields not named here,
// such as the XON and XOFF characters, keep the driver's values.
void SetFrame(const SerialOptions& o, DCB* dcb) {
  dcb->BaudRate = o.baud;
  dcb->ByteSize = o.dataBits;
  dcb->Parity = o.parity == Parity::Even  ? EVENPARITY
                : o.parity == Parity::Odd ? ODDPARITY
                                          : NOPARITY;
  // Parity selects the scheme, while fParity turns on the checking of received bytes.
  dcb->fParity = o.parity != Parity::None;
  dcb->StopBits = o.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  // Windows supports only binary mode, so this must be TRUE.
  dcb->fBinary = TRUE;
  // Zero bytes are data and must not be dropped from the input.
  dcb->fNull = FALSE;
  // With TRUE, a framing or parity error would stop all reads and writes until ClearCommError is
  // called.
  dcb->fAbortOnError = FALSE;
  dcb->fDsrSensitivity = FALSE;
  dcb->fOutxDsrFlow = FALSE;
  dcb->fDtrControl = DTR_CONTROL_ENABLE;
  const bool rtsCts = o.flow == FlowControl::RtsCts;
  dcb->fOutxCtsFlow = rtsCts;
  // Under handshake the driver itself raises and lowers RTS as its input buffer empties and fills;
  // otherwise RTS stays on.
  dcb->fRtsControl = rtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  const bool xonXoff = o.flow == FlowControl::XonXoff;
  dcb->fOutX = xonXoff;
  dcb->fInX = xonXoff;
}

}  // namespace

// The frame is checked before the device is touched. After the open, each failure path here must
// close the handle itself, as no core holds it yet.
std::unique_ptr<SerialPort> SerialPort::Open(const SerialOptions& options, PortError* error) {
  PortError ignored;
  PortError& failure = error != nullptr ? *error : ignored;
  failure = PortError{};
  if (!ValidSerialFrame(options)) {
    failure = PlainError(PALVEX_PORT_INVALID_ARGUMENT, kBadSerialFrameWords);
    return nullptr;
  }
  // Opened without overlapped I/O, the default of the last argument.
  const intptr_t opened =
      detail::OpenExclusively(DevicePath(options.device), options.device, true, &failure);
  if (opened < 0) return nullptr;
  const HANDLE handle = reinterpret_cast<HANDLE>(opened);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Any path may have opened, an ordinary file too; this call fails on what is not a serial line.
  if (GetCommState(handle, &dcb) == 0) {
    CloseHandle(handle);
    failure = PlainError(PALVEX_PORT_INVALID_ARGUMENT,
                         options.device + " is no serial line (a COM port such as COM3)");
    return nullptr;
  }
  SetFrame(options, &dcb);
  if (SetCommState(handle, &dcb) == 0) {
    // Read before CloseHandle, which may change the last error.
    const int err = static_cast<int>(GetLastError());
    CloseHandle(handle);
    failure = OpenError(err, "cannot configure " + OptionsText(options));
    return nullptr;
  }
  // Drops input that arrived before the line had these settings, so that the first read does not
  // return stale bytes.
  PurgeComm(handle, PURGE_RXCLEAR | PURGE_RXABORT);
  auto core = std::make_unique<detail::StreamCore>(opened, detail::StreamCore::Kind::Device,
                                                   options.quietGapMs);
  return std::unique_ptr<SerialPort>(new SerialPort(std::move(core)));
}

// `error` is only cleared: a device list that can't be read shows as fewer ports, not as a
// failure.
std::vector<SerialPortInfo> ListSerialPorts(std::string* error) {
  if (error != nullptr) error->clear();
  std::vector<SerialPortInfo> found;
  for (const detail::DeviceNode& node : detail::PresentComPorts()) {
    SerialPortInfo info;
    info.device = node.portName;
    // The friendly name often has the port in it, as in "USB Serial Port (COM3)"; mapped ports
    // have none and show the driver's device name.
    info.description = node.friendlyName.empty() ? node.description : node.friendlyName;
    info.usb = node.usb;
    info.usbVendor = node.usbVendor;
    info.usbProduct = node.usbProduct;
    info.manufacturer = node.manufacturer;
    // The description stands for a product only when the device has USB identifiers.
    info.product = node.usb ? node.description : "";
    info.serial = node.serial;
    found.push_back(std::move(info));
  }
  return found;
}

}  // namespace palvex::ports
