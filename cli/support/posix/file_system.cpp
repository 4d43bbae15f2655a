/*
 * Path and file helpers on POSIX calls, for writing a file anew and moving it into place.
 * CreateNew makes a file that must not exist yet, SyncToDisk pushes it out and ReplaceWith renames
 * it over the target. MayWrite asks beforehand, using Resolved and FolderOf.
 */
#include "cli/support/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace palvex::cli {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "/a" gives "/", "a/b" gives "a".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Resolved(const std::string& path) {
  struct stat status {};
  // Only a link in the last component is followed; a dangling one comes back unchanged.
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsSpecial(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

bool MayWrite(const std::string& path, bool special) {
  // A rename changes the folder, not the old file, so the folder's rights decide.
  return special ? access(path.c_str(), W_OK) == 0
                 : access(FolderOf(Resolved(path)).c_str(), W_OK | X_OK) == 0;
}

std::optional<uint64_t> RegularFileSize(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

std::FILE* CreateNew(const std::string& path, const std::string& like) {
  struct stat status {};
  const bool existing = stat(like.c_str(), &status) == 0;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return nullptr;
  // The umask has trimmed the 0666 of open; fchmod sets the bits of `like` exactly.
  if (existing) fchmod(fd, status.st_mode & 07777);
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    // close and unlink may overwrite the errno that fdopen left.
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    errno = error;
  }
  return file;
}

std::string ProcessTag() { return std::to_string(getpid()); }

bool SyncToDisk(std::FILE* file) { return fsync(fileno(file)) == 0; }

bool ReplaceWith(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace palvex::cli
