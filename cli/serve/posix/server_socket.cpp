/*
 * Carries the server's TCP traffic over POSIX calls: listening, accepting, waiting, sending,
 * receiving, half-closing and telling addresses. A SocketId is a file descriptor cast to another
 * type, and Fd turns it back before a system call. ListenOn makes the descriptor that AcceptOne
 * takes connections from; the connected descriptors go to the transfer functions and stay open
 * until CloseSocket. SocketErrorText words the current errno, so it has to run before another call
 * can change that.
 */
#include "cli/serve/server_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace palvex::serve {
namespace {

int Fd(SocketId socket) { return static_cast<int>(socket); }

// Leaves `ip` and `port` untouched when the family is neither IPv4 nor IPv6.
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

}  // namespace

SocketSystem::SocketSystem() = default;
SocketSystem::~SocketSystem() = default;

SocketId ListenOn(const std::string& host, int port, int* boundPort, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    if (error) *error = "not an address to listen on: " + host;
    return kNoSocket;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);
  const int socket = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, 0);
  const int on = 1, off = 0;
  if (socket >= 0) {
    // Without this, a restart could fail to bind while connections of the previous run linger in
    // TIME_WAIT.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (found->ai_family == AF_INET6) {
      // Lets a socket bound to "::" take IPv4 clients too; their addresses then read like
      // ::ffff:192.0.2.1.
      setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
  }
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  if (socket < 0 || bind(socket, found->ai_addr, found->ai_addrlen) != 0 ||
      listen(socket, SOMAXCONN) != 0 ||
      getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    // The text is taken before close, which may overwrite errno.
    if (error) *error = SocketErrorText();
    if (socket >= 0) close(socket);
    return kNoSocket;
  }
  std::string ip;
  *boundPort = -1;
  // With `port` 0 the system picks a free port, so the number comes from getsockname and not from
  // the argument.
  AddressText(bound, &ip, boundPort);
  return static_cast<SocketId>(socket);
}

Accepted AcceptOne(SocketId listener, SocketId* accepted) {
  const int socket = accept4(Fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
  if (socket >= 0) {
    *accepted = static_cast<SocketId>(socket);
    return Accepted::Socket;
  }
  // Descriptors or memory have run out, and an immediate retry would most likely meet the same
  // shortage; hence an answer apart from Again.
  if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
    return Accepted::Later;
  }
  if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) return Accepted::Again;
  return Accepted::Failed;
}

int WaitReady(SocketId socket, bool forSend, int ms) {
  pollfd entry{Fd(socket), static_cast<short>(forSend ? POLLOUT : POLLIN), 0};
  const int ready = poll(&entry, 1, ms);
  if (ready > 0) return 1;
  // An interrupted wait counts as 0, like a time-out, so 0 may come before `ms` has passed.
  return ready < 0 && errno != EINTR ? -1 : 0;
}

long ReceiveSome(SocketId socket, char* into, size_t size, bool nowait) {
  // 0 means the peer has ended its sending; -1 leaves the reason in errno, EINTR included.
  return static_cast<long>(recv(Fd(socket), into, size, nowait ? MSG_DONTWAIT : 0));
}

long SendSome(SocketId socket, const char* from, size_t size, bool nowait) {
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the process by default.
    const ssize_t done = send(Fd(socket), from, size, MSG_NOSIGNAL | (nowait ? MSG_DONTWAIT : 0));
    if (done < 0 && errno == EINTR) continue;
    // May be less than `size`; the caller sends the rest.
    return done > 0 ? static_cast<long>(done) : -1;
  }
}

void EndSending(SocketId socket) { shutdown(Fd(socket), SHUT_WR); }

void CloseSocket(SocketId socket) { close(Fd(socket)); }

bool PeerAddress(SocketId socket, std::string* ip, int* port) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  return getpeername(Fd(socket), reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
         AddressText(address, ip, port);
}

bool LocalAddress(SocketId socket, std::string* ip, int* port) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  return getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
         AddressText(address, ip, port);
}

std::string SocketErrorText() { return std::error_code(errno, std::generic_category()).message(); }

}  // namespace palvex::serve
