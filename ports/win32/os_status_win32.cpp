// The Win32 and Winsock error codes in the one table of port statuses (documented for hosts
// in palvex/ports/stream_port.h), with the system's own words.
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "ports/os_status.h"

namespace palvex::ports {

// Winsock codes start at 10000, above the Win32 codes used here, so one switch can hold both.
uint32_t StatusOnOpen(int err) {
  switch (err) {
    case WSAECONNREFUSED:
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAEHOSTDOWN:
    case WSAENETDOWN:
    case WSAEADDRNOTAVAIL:
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
    // Absent, unreachable, busy and refused devices share this status; the code and message in the
    // PortError tell them apart.
    case ERROR_WRITE_PROTECT: return PALVEX_PORT_UNAVAILABLE;
    case WSAETIMEDOUT:
    case ERROR_SEM_TIMEOUT:
    case ERROR_TIMEOUT: return PALVEX_PORT_TIMEOUT;
    case WSAEINVAL:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME: return PALVEX_PORT_INVALID_ARGUMENT;
    default: return PALVEX_PORT_IO_ERROR;
  }
}

// Sorts a failed read or write into a lost connection or a plain failure. A code can mean
// something else than on opening: WSAETIMEDOUT is a time-out there, but a disconnection here,
// since the line was already up. `reading` matters only for codes not listed.
uint32_t StatusOnTransfer(int err, bool reading) {
  switch (err) {
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
    case WSAENOTCONN:
    case WSAESHUTDOWN:
    case WSAETIMEDOUT:
    case ERROR_BROKEN_PIPE:
    case ERROR_NETNAME_DELETED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE: return PALVEX_PORT_DISCONNECTED;
    default: return reading ? PALVEX_PORT_READ_FAILED : PALVEX_PORT_WRITE_FAILED;
  }
}

PortError OpenError(int err, const std::string& what) {
  char words[256] = {};
  // Without IGNORE_INSERTS, messages with placeholders such as %1 would look for arguments that
  // are not passed. The call returns 0 for an unknown code.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(err), 0, words, sizeof words, nullptr);
  // The system's words end in ".\r\n".
  while (n > 0 && (words[n - 1] == '\n' || words[n - 1] == '\r' || words[n - 1] == '.' ||
                   words[n - 1] == ' ')) {
    words[--n] = '\0';
  }
  const std::string text = n > 0 ? std::string(words, n) : "Windows error";
  // For code 2 on an English system: "cannot open COM7: The system cannot find the file specified
  // (error 2)", with the unavailable status.
  return {StatusOnOpen(err), err, what + ": " + text + " (error " + std::to_string(err) + ")"};
}

}  // namespace palvex::ports
