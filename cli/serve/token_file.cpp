#include "cli/serve/token_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/serve/random_token.h"

namespace palvex::serve {
namespace {

class OpenFile {
 public:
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

bool ReadTokenFile(const std::string& path, std::string* token, std::string* error) {
  const auto fail = [&](const std::string& why) {
    *error = "the access token file " + path + " " + why;
    return false;
  };
  // The checks are made on the file opened, so that it cannot be swapped in between.
  OpenFile file(path);
  if (file.Fd() < 0) return fail(std::string("cannot be opened: ") + std::strerror(errno));
  struct stat facts {};
  if (fstat(file.Fd(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
    return fail("is not a regular file");
  }
  if ((facts.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(facts.st_mode & 07777));
    return fail(std::string("may be used by other users (permissions ") + mode +
                "); make it private: chmod 600 " + path);
  }
  std::string text;
  char buffer[512];
  while (text.find('\n') == std::string::npos && text.size() < 4096) {
    const ssize_t got = read(file.Fd(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
  const std::string problem = AccessTokenProblem(text);
  if (!problem.empty()) return fail("holds no usable token: " + problem);
  *token = text;
  return true;
}

}  // namespace palvex::serve
