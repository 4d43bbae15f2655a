#include "cli/support/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The folder a file is in: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the bytes of `path` go: a link's target, so that the link stays a link.
std::string Resolved(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

// A device or a pipe (/dev/null, /dev/stdout): written in place, never replaced.
bool IsSpecial(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

// Writes every byte to the open `file` and closes it; false with errno on failure.
bool WriteAndClose(File file, const Bytes& bytes, bool sync) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // A full disk may show only when the buffer goes out, or when the file is closed.
  return written && std::fflush(file.get()) == 0 && (!sync || fsync(fileno(file.get())) == 0) &&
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
  const size_t slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string stem = FolderOf(target) + "/." + base + ".part-" + std::to_string(getpid());
  struct stat status {};
  const bool existing = stat(target.c_str(), &status) == 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = stem + "-" + std::to_string(attempt);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return nullptr;
    leftover->path = path;
    if (existing) fchmod(fd, status.st_mode & 07777);
    File file(fdopen(fd, "wb"));
    if (!file) {
      const int error = errno;
      close(fd);
      errno = error;
    }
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

void CheckWritable(const std::string& path) {
  if (path == "-") return;
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    throw FileFailure("write", path);
  }
  const bool writable = IsSpecial(path)
                            ? access(path.c_str(), W_OK) == 0
                            : access(FolderOf(Resolved(path)).c_str(), W_OK | X_OK) == 0;
  if (!writable) throw FileFailure("write", path);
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
  if (std::rename(part.path.c_str(), target.c_str()) != 0) throw FileFailure("write", path);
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
