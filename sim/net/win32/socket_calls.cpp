#include "sim/net/socket_calls.h"

// clang-format off: winsock2.h before windows.h
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

namespace palvex::sim::net {
namespace {

SOCKET Handle(int fd) { return static_cast<SOCKET>(static_cast<uintptr_t>(fd)); }

// recv and send take an int: one call takes at most 1 GiB, and the server goes round for
// the rest, as it does after any partial read or write.
int Part(size_t size) { return size > (1u << 30) ? (1 << 30) : static_cast<int>(size); }

}  // namespace

SocketSession::SocketSession() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

SocketSession::~SocketSession() { WSACleanup(); }

bool WaitReady(std::vector<Watched>& lines, int timeoutMs) {
  std::vector<WSAPOLLFD> polled;
  polled.reserve(lines.size());
  for (const Watched& line : lines) {
    // A negative handle is skipped, as poll does on POSIX.
    WSAPOLLFD entry{};
    entry.fd = line.fd < 0 ? INVALID_SOCKET : Handle(line.fd);
    entry.events = static_cast<short>(POLLRDNORM | (line.wantWrite ? POLLWRNORM : 0));
    polled.push_back(entry);
  }
  // WSAPoll refuses an array of skipped handles only; the wake line is always there.
  if (WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), timeoutMs) == SOCKET_ERROR) {
    return WSAGetLastError() == WSAEINTR;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    lines[i].readable = (polled[i].revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
    lines[i].writable = (polled[i].revents & POLLWRNORM) != 0;
  }
  return true;
}

int AcceptClient(int listenFd) {
  const SOCKET client = accept(Handle(listenFd), nullptr, nullptr);
  if (client == INVALID_SOCKET) return -1;
  u_long on = 1;
  ioctlsocket(client, FIONBIO, &on);
  const BOOL noDelay = TRUE;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
             sizeof noDelay);
  return static_cast<int>(client);
}

long ReadLine(int fd, bool /*socket*/, uint8_t* bytes, size_t size) {
  const int n = recv(Handle(fd), reinterpret_cast<char*>(bytes), Part(size), 0);
  if (n > 0) return n;
  if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return kLineBusy;
  return kLineGone;
}

long WriteLine(int fd, bool /*socket*/, const uint8_t* bytes, size_t size) {
  const int n = send(Handle(fd), reinterpret_cast<const char*>(bytes), Part(size), 0);
  return n > 0 ? n : kLineBusy;  // full for now (or gone: the next read tells)
}

void CloseLine(int fd, bool /*socket*/) { closesocket(Handle(fd)); }

// Windows gives no descriptor of a byte stream other than a socket to this server.
bool MakeStreamNonBlocking(int /*fd*/) { return false; }

// A UDP socket on loopback sent to itself: readable once Stop has sent it a datagram.
bool MakeWakeLine(int wake[2]) {
  const SOCKET line = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (line == INVALID_SOCKET) return false;
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof self;
  u_long on = 1;
  if (bind(line, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0 ||
      getsockname(line, reinterpret_cast<sockaddr*>(&self), &length) != 0 ||
      connect(line, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0 ||
      ioctlsocket(line, FIONBIO, &on) != 0) {
    closesocket(line);
    return false;
  }
  wake[0] = wake[1] = static_cast<int>(line);
  return true;
}

void PokeWakeLine(const int wake[2]) {
  const char byte = 1;
  send(Handle(wake[1]), &byte, 1, 0);
}

void CloseWakeLine(int wake[2]) {
  if (wake[0] >= 0) closesocket(Handle(wake[0]));
  wake[0] = wake[1] = -1;
}

}  // namespace palvex::sim::net
