/*
 * Reads the start of a file only if it is a regular file closed to group and others. The checks
 * use the opened descriptor and not the path, so they hold for the very file that is read.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/serve/token_file.h"

namespace palvex::serve {
namespace {

class OpenFile {
 public:
  // O_NONBLOCK keeps open from hanging on a FIFO without a writer; the file type can be checked
  // only afterwards.
  explicit OpenFile(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {}
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadPrivateFileStart(const std::string& path, size_t limit, std::string* text,
                          std::string* why) {
  OpenFile file(path);
  if (file.Fd() < 0) {
    *why = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  struct stat facts {};
  if (fstat(file.Fd(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
    *why = "is not a regular file";
    return false;
  }
  // One bit is enough: 0640 is refused.
  if ((facts.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(facts.st_mode & 07777));
    *why = std::string("may be used by other users (permissions ") + mode +
           "); make it private: chmod 600 " + path;
    return false;
  }
  char buffer[512];
  // Reads in blocks, so text can run on past the line feed, and past limit by up to 511 bytes.
  while (text->find('\n') == std::string::npos && text->size() < limit) {
    const ssize_t got = read(file.Fd(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *why = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    text->append(buffer, static_cast<size_t>(got));
  }
  return true;
}

}  // namespace palvex::serve
