// Files the tool reads and writes; "-" stands for standard input or output.
#ifndef PALVEX_CLI_SUPPORT_FILE_BYTES_H
#define PALVEX_CLI_SUPPORT_FILE_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

namespace palvex::cli {

using Bytes = std::vector<uint8_t>;

/// At most how many bytes a file may hold, and what takes them ("a block named A/B").
struct FileLimit {
  uint64_t most = UINT64_MAX;
  std::string what = "a file";
};

/// Every byte of the file; throws Failure (ExitCode::File) when it cannot be read, and the
/// usage Failure "<path> has N bytes; <what> holds at most M" when it is larger than
/// `limit`: a regular file by its size before a byte is read, standard input or a pipe
/// as soon as the bytes read pass the limit.
Bytes ReadFileBytes(const std::string& path, const FileLimit& limit = {});

/// Throws Failure (ExitCode::File) unless `path` can be written: its folder exists and
/// takes new files, and it is no folder itself. "-" always can.
void CheckWritable(const std::string& path);

/// Writes `bytes` to the file; throws Failure (ExitCode::File) with the system's reason on
/// failure. The bytes go to a new file beside it that replaces it only once they are all
/// written, so that a failure leaves an existing file as it was (its permissions are kept).
void WriteFileBytes(const std::string& path, const Bytes& bytes);

/// Bytes as hexadecimal text: two capital digits per byte, separated by spaces.
std::string HexText(const Bytes& bytes);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_FILE_BYTES_H
