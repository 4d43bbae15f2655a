/*
 * Checks the file type of a path with stat and, when it does not suit the wanted port, builds an
 * invalid-argument error that says what was found and what is needed, as in "/tmp is a directory,
 * not a serial line (...)".
 */
#include "ports/posix/device_path.h"

#include <sys/stat.h>

#include "ports/os_status.h"

namespace palvex::ports {
namespace {

constexpr const char* kDeviceFileWords =
    "a device file (a printer device such as /dev/usb/lp0, a FIFO or a file)";

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  return "a character device";
}

}  // namespace

const char* const kSerialLineWords = "a serial line (a terminal device such as /dev/ttyUSB0)";

std::optional<PortError> UnfitDevice(const std::string& path, bool terminal) {
  struct stat status {};
  // stat follows symbolic links, so a link to a terminal device is judged as that device.
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  const bool fit = terminal ? S_ISCHR(status.st_mode) : !S_ISDIR(status.st_mode);
  if (fit) return std::nullopt;
  return PlainError(PALVEX_PORT_INVALID_ARGUMENT,
                    path + " is " + KindOf(status.st_mode) + ", not " +
                        (terminal ? kSerialLineWords : kDeviceFileWords));
}

}  // namespace palvex::ports
