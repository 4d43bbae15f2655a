// A block's bytes read from a file for storing: refused in words, before the printer is
// reached, when the file is empty or larger than a block can be.
#ifndef PALVEX_CLI_SUPPORT_BLOCK_FILE_H
#define PALVEX_CLI_SUPPORT_BLOCK_FILE_H

#include <string>

#include "cli/support/file_bytes.h"
#include "tasks/block_tasks.h"

namespace palvex::cli {

/// The bytes of `path` ("-": standard input) as the block `name`; throws the usage Failure
/// of an empty file or one larger than tasks::LargestBlock(name) (a regular file by its size,
/// before it is read), and the file Failure of one that cannot be read.
Bytes ReadBlockFile(const std::string& path, const tasks::BlockName& name);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_BLOCK_FILE_H
