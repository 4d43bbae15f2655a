/*
 * Opens a serial line with the wanted speed, frame and flow control, and lists the machine's
 * serial ports. Open checks the frame and the path, then asks libserialport for the device:
 * OpenListed handles a port it knows, OpenTerminal any other through termios. Both lock the line
 * before they change its settings, drop old input once the settings are in place, and hand the
 * descriptor to a StreamCore. On failure each releases what it opened, fills the error and returns
 * null.
 */
#include "palvex/ports/serial_port.h"

#include <fcntl.h>
#include <libserialport.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "ports/posix/device_path.h"
#include "ports/posix/exclusive_line.h"
#include "ports/os_status.h"
#include "ports/serial_frame.h"
#include "ports/stream_core.h"

namespace palvex::ports {
namespace {

// libserialport gives null for a detail it does not have, and a std::string must not be built from
// null.
std::string Text(const char* s) { return s != nullptr ? s : ""; }

std::string OptionsText(const SerialOptions& o) {
  return o.device + " at " + std::to_string(o.baud) + " baud";
}

sp_parity ParityOf(Parity p) {
  switch (p) {
    case Parity::Even: return SP_PARITY_EVEN;
    case Parity::Odd: return SP_PARITY_ODD;
    case Parity::None: break;
  }
  return SP_PARITY_NONE;
}

sp_flowcontrol FlowOf(FlowControl f) {
  switch (f) {
    case FlowControl::RtsCts: return SP_FLOWCONTROL_RTSCTS;
    case FlowControl::XonXoff: return SP_FLOWCONTROL_XONXOFF;
    case FlowControl::None: break;
  }
  return SP_FLOWCONTROL_NONE;
}

// A port libserialport knows (it lists the machine's serial ports from sysfs).
std::unique_ptr<detail::StreamCore> OpenListed(sp_port* port, const SerialOptions& o,
                                               PortError* failure) {
  // This function owns `port` from here on: each failure path frees it, and closes it first if it
  // was opened.
  if (sp_open(port, SP_MODE_READ_WRITE) != SP_OK) {
    *failure = OpenLineError(sp_last_error_code(), o.device);
    sp_free_port(port);
    return nullptr;
  }
  int fd = -1;
  sp_get_port_handle(port, &fd);
  if (auto inUse = HoldExclusively(fd, o.device, true)) {
    *failure = *inUse;
    sp_close(port);
    sp_free_port(port);
    return nullptr;
  }
  // The chain stops at the first setting that fails, so the last error read below belongs to that
  // setting.
  const bool configured = sp_set_baudrate(port, static_cast<int>(o.baud)) == SP_OK &&
                          sp_set_bits(port, o.dataBits) == SP_OK &&
                          sp_set_parity(port, ParityOf(o.parity)) == SP_OK &&
                          sp_set_stopbits(port, o.stopBits) == SP_OK &&
                          sp_set_flowcontrol(port, FlowOf(o.flow)) == SP_OK;
  if (!configured) {
    *failure = OpenError(sp_last_error_code(), "cannot configure " + OptionsText(o));
    sp_close(port);
    sp_free_port(port);
    return nullptr;
  }
  // Bytes that came in before the settings were in place may have been read at the wrong speed or
  // frame.
  sp_flush(port, SP_BUF_INPUT);
  // The descriptor belongs to `port`, so it has to be closed through libserialport, and `port`
  // must live as long as the stream uses it.
  return std::make_unique<detail::StreamCore>(fd, detail::StreamCore::Kind::Device, o.quietGapMs,
                                              [port] {
                                                sp_close(port);
                                                sp_free_port(port);
                                              });
}

// B0 stands for "not in the table"; termios itself uses it to hang up, so it is no usable speed.
// Only OpenTerminal is bound to this list, as OpenListed passes the number on. 14400, for one,
// gives B0 and is refused before the device is opened.
speed_t SpeedOf(uint32_t baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
  }
}

// A terminal that libserialport does not list (a pseudo-terminal has no sysfs entry):
// opened and set up with termios directly, the same line settings.
std::unique_ptr<detail::StreamCore> OpenTerminal(const SerialOptions& o, PortError* failure) {
  const speed_t speed = SpeedOf(o.baud);
  if (speed == B0) {
    *failure =
        PlainError(PALVEX_PORT_INVALID_ARGUMENT, "speed not supported for " + OptionsText(o));
    return nullptr;
  }
  // O_NONBLOCK keeps the open from waiting for a carrier signal, as CLOCAL is not set yet.
  // O_NOCTTY keeps the line from becoming the process's controlling terminal.
  const int fd = open(o.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *failure = OpenLineError(errno, o.device);
    return nullptr;
  }
  // Held before the settings change, so that a second program leaves the first one's alone.
  if (auto inUse = HoldExclusively(fd, o.device, true)) {
    close(fd);
    *failure = *inUse;
    return nullptr;
  }
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    // Saved first, because close may change errno.
    const int err = errno;
    close(fd);
    *failure = err == ENOTTY
                   ? PlainError(PALVEX_PORT_INVALID_ARGUMENT,
                                o.device + " is a character device but no terminal, not " +
                                    kSerialLineWords)
                   : OpenError(err, "cannot set up " + o.device + " as a serial line");
    return nullptr;
  }
  // Has to come before the frame settings: it sets 8 data bits and no parity itself and would undo
  // them.
  cfmakeraw(&t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  // Cleared before anything is set, because the size is a field of several bits: adding CS7 to a
  // leftover CS8 would still read as CS8.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  // CLOCAL ignores the modem control lines, so a cable without carrier works; CREAD turns the
  // receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag |= o.dataBits == 5 ? CS5 : o.dataBits == 6 ? CS6 : o.dataBits == 7 ? CS7 : CS8;
  if (o.parity != Parity::None) t.c_cflag |= PARENB;
  // Odd parity needs both flags; PARENB alone means even.
  if (o.parity == Parity::Odd) t.c_cflag |= PARODD;
  if (o.stopBits == 2) t.c_cflag |= CSTOPB;
  if (o.flow == FlowControl::RtsCts) t.c_cflag |= CRTSCTS;
  // cfmakeraw clears IXON only, so IXOFF and IXANY could remain from an earlier user of the line.
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (o.flow == FlowControl::XonXoff) t.c_iflag |= IXON | IXOFF;
  // With both at 0 a read returns at once with whatever has arrived, even nothing, so waiting is
  // left to poll.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    const int err = errno;
    close(fd);
    *failure = OpenError(err, "cannot configure " + OptionsText(o));
    return nullptr;
  }
  tcflush(fd, TCIFLUSH);
  return std::make_unique<detail::StreamCore>(fd, detail::StreamCore::Kind::Device, o.quietGapMs);
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const SerialOptions& options, PortError* error) {
  PortError ignored;
  PortError& failure = error != nullptr ? *error : ignored;
  // Cleared at the start, so that an error from an earlier call does not outlive a successful
  // open.
  failure = PortError{};
  if (!ValidSerialFrame(options)) {
    failure = PlainError(PALVEX_PORT_INVALID_ARGUMENT, kBadSerialFrameWords);
    return nullptr;
  }
  if (auto unfit = UnfitDevice(options.device, true)) {
    failure = *unfit;
    return nullptr;
  }
  std::unique_ptr<detail::StreamCore> core;
  sp_port* port = nullptr;
  // Any failed look-up leads to OpenTerminal, whose own open then reports a device that is missing
  // or barred.
  if (sp_get_port_by_name(options.device.c_str(), &port) == SP_OK) {
    core = OpenListed(port, options, &failure);
  } else {
    core = OpenTerminal(options, &failure);
  }
  if (!core) return nullptr;
  return std::unique_ptr<SerialPort>(new SerialPort(std::move(core)));
}

std::vector<SerialPortInfo> ListSerialPorts(std::string* error) {
  std::vector<SerialPortInfo> found;
  // An empty list with empty words means that there are no ports; with words, that the listing
  // failed.
  if (error != nullptr) error->clear();
  sp_port** ports = nullptr;
  if (sp_list_ports(&ports) != SP_OK) {
    if (error != nullptr) {
      char* words = sp_last_error_message();
      *error = "cannot list the serial ports: " + Text(words);
      sp_free_error_message(words);
    }
    return found;
  }
  // The array ends with a null pointer. Text copies each string, so the entries stay valid after
  // the list is freed.
  for (sp_port** p = ports; *p != nullptr; ++p) {
    SerialPortInfo info;
    info.device = Text(sp_get_port_name(*p));
    info.description = Text(sp_get_port_description(*p));
    info.usb = sp_get_port_transport(*p) == SP_TRANSPORT_USB;
    if (info.usb) {
      int vendor = 0;
      int product = 0;
      if (sp_get_port_usb_vid_pid(*p, &vendor, &product) == SP_OK) {
        info.usbVendor = static_cast<uint16_t>(vendor);
        info.usbProduct = static_cast<uint16_t>(product);
      }
      info.manufacturer = Text(sp_get_port_usb_manufacturer(*p));
      info.product = Text(sp_get_port_usb_product(*p));
      info.serial = Text(sp_get_port_usb_serial(*p));
    }
    found.push_back(std::move(info));
  }
  sp_free_port_list(ports);
  return found;
}

}  // namespace palvex::ports
