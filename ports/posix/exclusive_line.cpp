#include "ports/posix/exclusive_line.h"

#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ports/os_status.h"

namespace palvex::ports {
namespace {

// "process 1234, palvex" for the process that holds a whole-file lock on the file of `fd`,
// from the system's lock table; "" when it does not say.
std::string Holder(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return "";
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF"; waiters have "->" after the number.
    std::istringstream fields(line);
    std::string number, type, kind, mode, pid, file;
    if (!(fields >> number >> type >> kind >> mode >> pid >> file)) continue;
    if (type != "FLOCK" || file != id) continue;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    return "process " + pid + (name.empty() ? "" : ", " + name);
  }
  return "";
}

}  // namespace

std::optional<PortError> HoldExclusively(int fd, const std::string& path, bool terminal) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return std::nullopt;  // a file system without locks
    const std::string holder = Holder(fd);
    return PortError{PALVEX_PORT_UNAVAILABLE, EBUSY,
                     path + " is in use by another program" +
                         (holder.empty() ? "" : " (" + holder + ")") +
                         ": one program at a time talks on a line; end the other one first"};
  }
  // Other programs that honour no lock cannot open the line either (the system's
  // administrator still can).
  if (terminal) ioctl(fd, TIOCEXCL);
  return std::nullopt;
}

PortError OpenLineError(int err, const std::string& path) {
  PortError error = OpenError(err, "cannot open " + path);
  if (err == EBUSY) error.message += ": the line is in use by another program";
  return error;
}

}  // namespace palvex::ports
