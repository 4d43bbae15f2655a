/*
 * Opens a device with share mode 0 and turns a failure into a PortError. The error code is read
 * straight after CreateFileA and worded by OpenError, and a line in use then gets a plainer
 * message.
 */
#include "ports/win32/device_open.h"

#include <windows.h>

#include "ports/os_status.h"

namespace palvex::ports::detail {

intptr_t OpenExclusively(const std::string& path, const std::string& shown, bool comm,
                         PortError* failure, bool overlapped) {
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (overlapped ? FILE_FLAG_OVERLAPPED : 0);
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
  // INVALID_HANDLE_VALUE is -1 as an integer, so callers can test for a negative result.
  if (handle != INVALID_HANDLE_VALUE) return reinterpret_cast<intptr_t>(handle);
  const int err = static_cast<int>(GetLastError());
  *failure = OpenError(err, "cannot open " + shown);
  // Only the message is replaced; the status and the system's code from OpenError stay.
  if (err == ERROR_SHARING_VIOLATION || (comm && err == ERROR_ACCESS_DENIED)) {
    failure->message = shown + " is in use by another program" +
                       (err == ERROR_ACCESS_DENIED ? " (or this user may not open it)" : "") +
                       ": one program at a time talks on a line; end the other one first";
  }
  return -1;
}

}  // namespace palvex::ports::detail
