// Port status codes to result codes.
#ifndef PALVEX_LINK_PORT_STATUS_H
#define PALVEX_LINK_PORT_STATUS_H

#include <cstdint>

/// Maps a port status (palvex/port.h) to a result code: 0 -> 1, 0x80000001/2 -> -60,
/// 0x80000003 -> -64, 0x80000004 -> -45, 0x80000005..A -> -50, 0x8000000B -> -71,
/// 0x8000000C -> -5000, 0x8000000D -> -6000, anything else -> -9999.
int32_t MapPortStatus(uint32_t status);

#endif  // PALVEX_LINK_PORT_STATUS_H
