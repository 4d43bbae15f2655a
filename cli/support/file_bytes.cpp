#include "cli/support/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "cli/support/failure.h"
#include "cli/support/file_system.h"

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

// Writes every byte to the open `file` and closes it; false with errno on failure.
bool WriteAndClose(File file, const Bytes& bytes, bool sync) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // A full disk may show only when the buffer goes out, or when the file is closed.
  return written && std::fflush(file.get()) == 0 && (!sync || SyncToDisk(file.get())) &&
         std::fclose(file.release()) == 0;
}

// Removes the file at `path` when it ends, unless `path` was cleared.
struct Leftover {
  std::string path;
  Leftover() = default;
  Leftover(const Leftover&) = delete;
  Leftover& operator=(const Leftover&) = delete;
  ~Leftover() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// A new file beside `target` for the bytes to go to first, its name in `*leftover`; null
// with errno when none can be made. An existing target's permissions are kept.
File CreatePart(const std::string& target, Leftover* leftover) {
  const std::string stem = FolderOf(target) + "/." + NameOf(target) + ".part-" + ProcessTag();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = stem + "-" + std::to_string(attempt);
    File file(CreateNew(path, target));
    if (!file && errno == EEXIST) continue;
    if (file) leftover->path = path;
    return file;
  }
  return nullptr;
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
  if (const std::optional<uint64_t> known = RegularFileSize(file)) {
    const uint64_t size = *known;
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

void CheckWritable(const std::string& path) {
  if (path == "-") return;
  if (IsFolder(path)) {
    errno = EISDIR;
    throw FileFailure("write", path);
  }
  if (!MayWrite(path, IsSpecial(path))) throw FileFailure("write", path);
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  if (path == "-") {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (!written || std::fflush(stdout) != 0) throw FileFailure("write to", "standard output");
    return;
  }
  CheckWritable(path);
  const std::string target = Resolved(path);
  if (IsSpecial(target)) {
    File file(std::fopen(target.c_str(), "wb"));
    if (!file || !WriteAndClose(std::move(file), bytes, false)) throw FileFailure("write", path);
    return;
  }
  Leftover part;
  File file = CreatePart(target, &part);
  if (!file || !WriteAndClose(std::move(file), bytes, true)) throw FileFailure("write", path);
  if (!ReplaceWith(part.path, target)) throw FileFailure("write", path);
  part.path.clear();  // in place now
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
