#include "cli/support/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "cli/support/failure.h"

namespace palvex::cli {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

Failure FileFailure(const std::string& what, const std::string& path) {
  return Failure(ExitCode::File,
                 "error: cannot " + what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

Bytes ReadFileBytes(const std::string& path, const FileLimit& limit) {
  File owned;
  std::FILE* file = stdin;
  if (path != "-") {
    owned.reset(std::fopen(path.c_str(), "rb"));
    if (!owned) throw FileFailure("read", path);
    file = owned.get();
  }
  auto tooLarge = [&](const std::string& size) {
    return UsageFailure(path + " has " + size + " bytes; " + limit.what + " holds at most " +
                        std::to_string(limit.most));
  };
  Bytes bytes;
  struct stat status {};
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
    const auto size = static_cast<uint64_t>(status.st_size);
    if (size > limit.most) throw tooLarge(std::to_string(size));
    if (size <= SIZE_MAX) bytes.reserve(static_cast<size_t>(size));
  }
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (got > limit.most - bytes.size()) throw tooLarge("more than " + std::to_string(limit.most));
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(file)) throw FileFailure("read", path);
  return bytes;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  File owned;
  std::FILE* file = stdout;
  if (path != "-") {
    owned.reset(std::fopen(path.c_str(), "wb"));
    if (!owned) throw FileFailure("write", path);
    file = owned.get();
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes: a full disk may show only then.
  const bool closed = owned ? std::fclose(owned.release()) == 0 : std::fflush(file) == 0;
  if (!written || !closed) throw FileFailure("write", path);
}

std::string HexText(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace palvex::cli
