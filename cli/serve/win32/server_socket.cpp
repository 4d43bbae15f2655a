/*
 * Wraps Winsock stream sockets as plain ids for a server: one function opens the listener, another
 * takes connections from it, and the rest wait, receive, send and close on an id. A SocketSystem
 * has to be alive around all of these calls, because its constructor starts Winsock and its
 * destructor gives that start back. Failures are left in Winsock's per-thread last error, so the
 * error text must be asked for on the same thread, before another socket call replaces it.
 */
#include "cli/serve/server_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>

#include "cli/serve/win32/system_words.h"

namespace palvex::serve {
namespace {

SOCKET Handle(SocketId socket) { return static_cast<SOCKET>(socket); }

// Winsock takes lengths as int, so a larger size is cut to 1 GiB: 3 GiB becomes 1073741824. One
// call may therefore move less than was asked, and the caller goes on from the returned count.
int Clamp(size_t size) { return size > 1u << 30 ? 1 << 30 : static_cast<int>(size); }

// Writes `ip` and `port` only for IPv4 and IPv6; with another family it returns false and leaves
// both as they were.
bool AddressText(const sockaddr_storage& address, std::string* ip, int* port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    *port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    *port = ntohs(v6.sin6_port);
  } else {
    return false;
  }
  *ip = text;
  return true;
}

// Winsock has no per-call "do not wait": the socket is switched for the one call.
class NoWait {
 public:
  NoWait(SOCKET socket, bool on) : socket_(socket), on_(on) {
    if (on_) Set(1);
  }
  // Runs after the recv or send in the return statement has finished. It sets the socket to
  // blocking, whatever its mode was before; with `on` false the mode is never touched.
  ~NoWait() {
    if (on_) Set(0);
  }
  NoWait(const NoWait&) = delete;
  NoWait& operator=(const NoWait&) = delete;

 private:
  void Set(u_long value) { ioctlsocket(socket_, FIONBIO, &value); }
  SOCKET socket_;
  bool on_;
};

}  // namespace

SocketSystem::SocketSystem() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);  // a failure shows in the first socket call
}

// Winsock counts starts and cleanups, so nested SocketSystem objects work and only the last
// cleanup shuts it down.
SocketSystem::~SocketSystem() { WSACleanup(); }

SocketId ListenOn(const std::string& host, int port, int* boundPort, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The numeric flags keep getaddrinfo from looking names up: a host name fails here at once
  // instead of waiting on DNS.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    if (error) *error = "not an address to listen on: " + host;
    return kNoSocket;
  }
  // Frees the address list on each return below; `found` stays usable until then.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);
  // Not inherited by the programs the tool starts (the browser).
  const SOCKET socket = WSASocketW(found->ai_family, found->ai_socktype, found->ai_protocol,
                                   nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  // Neither SO_REUSEADDR (on Windows it lets a second server take a port in use) nor
  // SO_EXCLUSIVEADDRUSE (which keeps the port from a restarted serve while the closed
  // connections of the last one wait out their TIME_WAIT): Windows' default binds a port
  // whose connections only wait, and keeps other users' programs off a port in use.
  const DWORD off = 0;
  // Windows makes IPv6 sockets IPv6-only by default. Switched off, a listener on \"::\" also takes
  // IPv4 clients; this has to happen before bind.
  if (socket != INVALID_SOCKET && found->ai_family == AF_INET6) {
    setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&off), sizeof off);
  }
  sockaddr_storage bound{};
  int size = sizeof bound;
  if (socket == INVALID_SOCKET ||
      bind(socket, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0 ||
      listen(socket, SOMAXCONN) != 0 ||
      getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    // The text is taken before closesocket, which may replace the last error.
    if (error) *error = SocketErrorText();
    if (socket != INVALID_SOCKET) closesocket(socket);
    return kNoSocket;
  }
  std::string ip;
  *boundPort = -1;
  // Read back from the bound socket, because with port 0 the system has picked the port.
  AddressText(bound, &ip, boundPort);
  return static_cast<SocketId>(socket);
}

Accepted AcceptOne(SocketId listener, SocketId* accepted) {
  const SOCKET socket = accept(Handle(listener), nullptr, nullptr);
  if (socket != INVALID_SOCKET) {
    // The listener's no-inherit flag is not relied on for accepted sockets; each is taken out of
    // inheritance itself.
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    *accepted = static_cast<SocketId>(socket);
    return Accepted::Socket;
  }
  // Later means sockets or buffers have run out, so an immediate retry would meet the same
  // shortage. Again means that only this attempt came to nothing, for instance a client that left
  // before it was accepted.
  switch (WSAGetLastError()) {
    case WSAEMFILE:
    case WSAENOBUFS: return Accepted::Later;
    case WSAEINTR:
    case WSAEWOULDBLOCK:
    case WSAECONNRESET:
    case WSAECONNABORTED: return Accepted::Again;
    default: return Accepted::Failed;
  }
}

int WaitReady(SocketId socket, bool forSend, int ms) {
  WSAPOLLFD entry{Handle(socket), static_cast<SHORT>(forSend ? POLLWRNORM : POLLRDNORM), 0};
  const int ready = WSAPoll(&entry, 1, ms);
  // Also 1 when the poll reports an error or hang-up; the recv or send that follows brings it to
  // light.
  if (ready > 0) return 1;
  return ready < 0 && WSAGetLastError() != WSAEINTR ? -1 : 0;
}

long ReceiveSome(SocketId socket, char* into, size_t size, bool nowait) {
  NoWait mode(Handle(socket), nowait);
  return recv(Handle(socket), into, Clamp(size), 0);
}

long SendSome(SocketId socket, const char* from, size_t size, bool nowait) {
  NoWait mode(Handle(socket), nowait);
  const int done = send(Handle(socket), from, Clamp(size), 0);
  // A send of 0 bytes counts as failure too, so a caller's loop cannot spin without progress.
  return done > 0 ? done : -1;
}

// Closes only the sending half: the peer sees the end of the data, while its own remaining bytes
// can still be received.
void EndSending(SocketId socket) { shutdown(Handle(socket), SD_SEND); }

void CloseSocket(SocketId socket) { closesocket(Handle(socket)); }

bool PeerAddress(SocketId socket, std::string* ip, int* port) {
  sockaddr_storage address{};
  int size = sizeof address;
  return getpeername(Handle(socket), reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
         AddressText(address, ip, port);
}

bool LocalAddress(SocketId socket, std::string* ip, int* port) {
  sockaddr_storage address{};
  int size = sizeof address;
  return getsockname(Handle(socket), reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
         AddressText(address, ip, port);
}

std::string SocketErrorText() { return SystemWords(WSAGetLastError(), "Winsock error"); }

}  // namespace palvex::serve
