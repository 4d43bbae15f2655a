/*
 * Keeps blocks in a map ordered by the pair of names and writes their list as JSON. Set replaces a
 * block of the same two names, and Get hands out a copy, so a later Set or Erase does not affect
 * it.
 */
#include "sim/block_store.h"

#include <picojson.h>

namespace palvex::sim {

void BlockStore::Set(const Bytes& name1, const Bytes& name2, const Bytes& data) {
  blocks[{name1, name2}] = data;
}

std::optional<Bytes> BlockStore::Get(const Bytes& name1, const Bytes& name2) const {
  auto found = blocks.find({name1, name2});
  if (found == blocks.end()) return std::nullopt;
  return found->second;
}

bool BlockStore::Erase(const Bytes& name1, const Bytes& name2) {
  return blocks.erase({name1, name2}) != 0;
}

std::string BlockStore::ListDocument() const {
  picojson::array list;
  for (const auto& [names, data] : blocks) {
    picojson::object entry;
    entry["Name1"] = picojson::value(std::string(names.first.begin(), names.first.end()));
    entry["Name2"] = picojson::value(std::string(names.second.begin(), names.second.end()));
    // picojson numbers are doubles, hence the cast.
    entry["Size"] = picojson::value(static_cast<double>(data.size()));
    list.emplace_back(entry);
  }
  picojson::object root;
  root["Blocks"] = picojson::value(list);
  return picojson::value(root).serialize();
}

}  // namespace palvex::sim
