// Files the tool reads and writes; "-" stands for standard input or output.
#ifndef PALVEX_CLI_SUPPORT_FILE_BYTES_H
#define PALVEX_CLI_SUPPORT_FILE_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

namespace palvex::cli {

using Bytes = std::vector<uint8_t>;

/// Every byte of the file; throws Failure (ExitCode::File) when it cannot be read.
Bytes ReadFileBytes(const std::string& path);

/// Writes `bytes` to the file (replacing it); throws Failure (ExitCode::File) on failure.
void WriteFileBytes(const std::string& path, const Bytes& bytes);

/// Bytes as hexadecimal text: two capital digits per byte, separated by spaces.
std::string HexText(const Bytes& bytes);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_FILE_BYTES_H
