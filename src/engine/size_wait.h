// How long the block operations wait for the printer: longer for larger blocks.
#ifndef PALVEX_ENGINE_SIZE_WAIT_H
#define PALVEX_ENGINE_SIZE_WAIT_H

#include <cstdint>

/// Milliseconds to wait for `size` bytes: 10000 per whole MiB, never less than 10000.
inline uint32_t WaitForSize(uint32_t size) {
  constexpr uint32_t kMiB = 0x100000;
  constexpr uint32_t kWaitPerMiBMs = 10000;
  if (size <= kMiB) return kWaitPerMiBMs;
  return kWaitPerMiBMs * (size >> 20);  // at most 4095 whole MiB: fits 32 bits
}

#endif  // PALVEX_ENGINE_SIZE_WAIT_H
