// The printer's named data blocks: listed, read, stored and deleted, each inside the
// setting mode.
#ifndef PALVEX_TASKS_BLOCK_TASKS_H
#define PALVEX_TASKS_BLOCK_TASKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tasks/outcome.h"
#include "tasks/session.h"

namespace palvex::tasks {

using Bytes = std::vector<uint8_t>;

struct BlockName {
  std::string name1;
  std::string name2;
  /// "NAME1/NAME2"
  std::string Text() const { return name1 + "/" + name2; }
};

/// How a block is read.
struct BlockRead {
  bool raw = false;  ///< the plain-byte answer form instead of hexadecimal text
  /// The buffer offered first (its size also sets the wait: 10 s per MiB, at least 10 s); a
  /// larger block is read once more into the size the engine reports, which a buffer of
  /// 1 MiB learns for blocks of up to about 32 MiB (64 MiB in the plain form).
  uint32_t firstBuffer = 1u << 20;
};

/// The most bytes a block stored under `name` can hold: SetBlockData's 4-byte length field
/// counts the block, both names and PALVEX_BLOCK_COMMAND_BYTES.
uint64_t LargestBlock(const BlockName& name);

/// Success when a block of `size` bytes can be stored under `name`, else the failure in
/// words; StoreBlock checks it first, a caller that reads the block from a file checks it
/// with the file's size before reading it.
Outcome CheckBlockSize(const BlockName& name, uint64_t size);

/// GetBlockDataInfo: the list of blocks as compact JSON text into `*json`.
Outcome ListBlocks(Session& session, std::string* json);

/// GetBlockData: the block's bytes into `*bytes`.
Outcome ReadBlock(Session& session, const BlockName& name, Bytes* bytes, const BlockRead& how = {});

/// SetBlockData; `timeoutMs` the wait for the answer, 0: derived from the size.
Outcome StoreBlock(Session& session, const BlockName& name, const Bytes& data,
                   uint32_t timeoutMs = 0);

/// DeleteBlockData.
Outcome DeleteBlock(Session& session, const BlockName& name);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_BLOCK_TASKS_H
