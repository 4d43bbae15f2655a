/*
 * Resolves the host and opens a non-blocking, exclusively held listening socket on the first
 * address that takes one, with failures put into words from the system's message table.
 */
#include "sim/net/listen_socket.h"

// clang-format off: winsock2.h before windows.h
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

namespace palvex::sim {
namespace {

// System messages usually end in a full stop and a line break, so `Refused.\r\n` is trimmed to
// `Refused`. A code without a message gives length 0 and gets the fallback words; the number is
// added in both cases.
std::string SystemWords(int err) {
  char words[256] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(err), 0, words, sizeof words, nullptr);
  std::string text(words, length);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "socket error";
  return text + " (error " + std::to_string(err) + ")";
}

}  // namespace

// Winsock is started by the caller (the server's socket session).
int ListenOn(const std::string& host, uint16_t port, uint16_t* boundPort, std::string* error) {
  const std::string where = host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  // On Windows getaddrinfo returns a Winsock error code, so SystemWords can word it like the
  // socket errors below.
  if (lookup != 0) {
    *error = "cannot look up " + host + ": " + SystemWords(lookup);
    return -1;
  }
  SOCKET fd = INVALID_SOCKET;
  int err = 0;
  for (const addrinfo* a = found; a != nullptr && fd == INVALID_SOCKET; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd == INVALID_SOCKET) {
      err = WSAGetLastError();
      continue;
    }
    // Not SO_REUSEADDR: on Windows it lets another program take the same port.
    const BOOL exclusive = TRUE;
    setsockopt(fd, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
    // The mode is switched on in a call of its own, as socket takes no non-blocking flag here; if
    // that fails, the address is given up like one that cannot be bound.
    u_long on = 1;
    if (bind(fd, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0 || listen(fd, 8) != 0 ||
        ioctlsocket(fd, FIONBIO, &on) != 0) {
      // Read before closesocket, which may replace the last error.
      err = WSAGetLastError();
      closesocket(fd);
      fd = INVALID_SOCKET;
    }
  }
  freeaddrinfo(found);
  if (fd == INVALID_SOCKET) {
    *error = "cannot listen on " + where + ": " + SystemWords(err);
    return -1;
  }
  // For port 0 the number is chosen at bind, so it is read back from the socket.
  sockaddr_storage bound{};
  int length = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  *boundPort = bound.ss_family == AF_INET6
                   ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
                   : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
  return static_cast<int>(fd);
}

}  // namespace palvex::sim
