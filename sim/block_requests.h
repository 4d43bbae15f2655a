// Reads the data of the block commands (store, read, delete) as the engine lays it out.
// Every parser answers nothing for data that does not follow the layout.
#ifndef PALVEX_SIM_BLOCK_REQUESTS_H
#define PALVEX_SIM_BLOCK_REQUESTS_H

#include <optional>

#include "sim/sim_types.h"

namespace palvex::sim {

struct BlockNames {
  Bytes name1;
  Bytes name2;
};

struct StoreRequest {
  BlockNames names;
  Bytes data;
};

struct GetRequest {
  BlockNames names;
  bool raw;  ///< form byte 0x00: plain bytes; any other: hexadecimal text
};

/// m, a parameter byte, name1 NUL, name2 NUL, a 4-byte little-endian count, exactly that
/// many bytes.
std::optional<StoreRequest> ParseStore(const Bytes& payload);
/// m, the form byte, 0x00, name1 NUL, name2 NUL (further NULs allowed).
std::optional<GetRequest> ParseGet(const Bytes& payload);
/// m, name1 NUL, name2 NUL (further NULs allowed).
std::optional<BlockNames> ParseDelete(const Bytes& payload);

}  // namespace palvex::sim

#endif  // PALVEX_SIM_BLOCK_REQUESTS_H
