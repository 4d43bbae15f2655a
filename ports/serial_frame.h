// The frame settings of a serial line that every system refuses alike.
#ifndef PALVEX_PORTS_SERIAL_FRAME_H
#define PALVEX_PORTS_SERIAL_FRAME_H

#include "palvex/ports/serial_port.h"

namespace palvex::ports {

/// A device named, 5 to 8 data bits, 1 or 2 stop bits and a speed.
inline bool ValidSerialFrame(const SerialOptions& o) {
  return !o.device.empty() && o.dataBits >= 5 && o.dataBits <= 8 &&
         (o.stopBits == 1 || o.stopBits == 2) && o.baud != 0;
}

/// Words for settings that ValidSerialFrame() refuses.
constexpr const char* kBadSerialFrameWords =
    "bad serial settings (device, 5 to 8 data bits, 1 or 2 stop bits)";

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_SERIAL_FRAME_H
