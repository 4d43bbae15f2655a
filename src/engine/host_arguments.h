// Tests of the pointer and length arguments that a host passes to the engine operations.
#ifndef PALVEX_ENGINE_HOST_ARGUMENTS_H
#define PALVEX_ENGINE_HOST_ARGUMENTS_H

#include <cstdint>

/// A host argument that must be given: a non-null pointer and a non-zero length.
inline bool Given(const void* data, uint32_t size) { return data != nullptr && size != 0; }

#endif  // PALVEX_ENGINE_HOST_ARGUMENTS_H
