// Splits a port address ("tcp://host:9100?connect=500") into its kind and the options
// of that kind, refusing unknown options and bad values.
#ifndef PALVEX_PORTS_PORT_URI_H
#define PALVEX_PORTS_PORT_URI_H

#include <optional>
#include <string>

#include "palvex/ports/device_file_port.h"
#include "palvex/ports/serial_port.h"
#include "palvex/ports/tcp_port.h"

namespace palvex::ports {

struct PortAddress {
  enum class Kind { Sim, Tcp, Serial, File };
  Kind kind = Kind::Sim;
  TcpOptions tcp;
  SerialOptions serial;
  DeviceFileOptions file;
};

/// The address `uri` names, or nothing with words in `*error`.
std::optional<PortAddress> ParsePortAddress(const std::string& uri, std::string* error);

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_PORT_URI_H
