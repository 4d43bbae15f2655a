// The printer's named blocks, addressed by two byte strings, and the block list it sends.
#ifndef PALVEX_SIM_BLOCK_STORE_H
#define PALVEX_SIM_BLOCK_STORE_H

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "sim/sim_types.h"

namespace palvex::sim {

class BlockStore {
 public:
  void Set(const Bytes& name1, const Bytes& name2, const Bytes& data);
  std::optional<Bytes> Get(const Bytes& name1, const Bytes& name2) const;
  /// False when there was no such block.
  bool Erase(const Bytes& name1, const Bytes& name2);
  size_t Count() const { return blocks.size(); }
  /// {"Blocks":[{"Name1":"..","Name2":"..","Size":n},...]} in name order.
  std::string ListDocument() const;

 private:
  std::map<std::pair<Bytes, Bytes>, Bytes> blocks;
};

}  // namespace palvex::sim

#endif  // PALVEX_SIM_BLOCK_STORE_H
