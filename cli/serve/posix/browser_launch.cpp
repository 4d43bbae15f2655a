/*
 * Hands a page to a browser through a temporary file. WriteFile must succeed before Start, which
 * builds its URL from file_. The destructor removes what WriteFile made, so the object has to live
 * until the browser has read the page. Failures leave their reason in error_.
 */
#include "cli/serve/browser_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace palvex::serve {

bool BrowserLaunch::WriteFile(const std::string& page) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/palvex-serve-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (!mkdtemp(path.data())) {  // mode 0700
    error_ = std::string("cannot make a private folder: ") + std::strerror(errno);
    return false;
  }
  // Noted at once, so the destructor removes the folder even if the file cannot be made.
  folder_ = path.data();
  const std::string file = folder_ + "/open.html";
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = std::string("cannot write ") + file + ": " + std::strerror(errno);
    return false;
  }
  file_ = file;
  const bool written = write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size());
  close(fd);
  if (!written) error_ = "cannot write " + file;
  return written;
}

void BrowserLaunch::Start(const std::string& given) {
  const std::string program = given.empty() ? "xdg-open" : given;
  // The child gets an empty signal mask: the tool blocks its end signals in this thread.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Without this flag the mask set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  std::string url = "file://" + file_;
  std::vector<char*> argv{const_cast<char*>(program.c_str()), url.data(), nullptr};
  const int failed =
      posix_spawnp(&child_, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns the error number instead of setting errno.
  if (failed != 0) {
    child_ = -1;
    error_ = "cannot start " + program + ": " + std::strerror(failed);
  }
}

BrowserLaunch::~BrowserLaunch() {
  if (child_ > 0) waitpid(child_, nullptr, WNOHANG);  // an opener that ended is not left over
  // The file goes first, since rmdir removes only an empty folder.
  if (!file_.empty()) unlink(file_.c_str());
  if (!folder_.empty()) rmdir(folder_.c_str());
}

}  // namespace palvex::serve
