/*
 * Reads a block's file under that block's own size limit and refuses empty input, which an upper
 * limit cannot catch.
 */
#include "cli/support/block_file.h"

#include "cli/support/failure.h"

namespace palvex::cli {

Bytes ReadBlockFile(const std::string& path, const tasks::BlockName& name) {
  Bytes bytes = ReadFileBytes(path, {tasks::LargestBlock(name), "a block named " + name.Text()});
  if (bytes.empty()) throw UsageFailure(path + " is empty; a block holds at least one byte");
  return bytes;
}

}  // namespace palvex::cli
