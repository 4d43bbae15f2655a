// The Winsock calls of TcpPort: look-up, a connect with its time-out, the busy check, the
// socket options.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <chrono>
#include <string>

#include "ports/os_status.h"
#include "ports/tcp_connect.h"
#include "ports/win32/winsock_session.h"

namespace palvex::ports::detail {
namespace {

// Keep-alive: first probe after 10 s idle, then every 5 s (Windows sends 10 probes unless
// told fewer, where it lets itself be told).
constexpr ULONG kKeepIdleMs = 10000;
constexpr ULONG kKeepIntervalMs = 5000;
// With these values a silent peer is given up after about 10 + 3 * 5 = 25 s; with 10 probes it
// takes about 60 s.
constexpr DWORD kKeepCount = 3;

using Clock = std::chrono::steady_clock;

// A passed deadline gives 0, so select polls once instead of getting a negative time, which it
// rejects.
long MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<long>(left) : 0;
}

// Waits for `socket` to become writable (connected) or failed within `ms`: 1, 0 (time
// out) or -1 (failed).
int WaitConnected(SOCKET socket, long ms) {
  fd_set written;
  fd_set failed;
  FD_ZERO(&written);
  FD_SET(socket, &written);
  failed = written;
  timeval limit{ms / 1000, (ms % 1000) * 1000};
  // A refused connect shows up in the third set, not as writable; the first argument is ignored on
  // Windows.
  const int ready = select(0, nullptr, &written, &failed, &limit);
  if (ready <= 0) return ready;
  return FD_ISSET(socket, &failed) ? -1 : 1;
}

// Connects one socket to `address` within `timeoutMs`; the socket, or INVALID_SOCKET with
// `*err` set.
SOCKET ConnectOne(const addrinfo& address, uint32_t timeoutMs, int* err) {
  const SOCKET s = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (s == INVALID_SOCKET) {
    *err = WSAGetLastError();
    return s;
  }
  // Without this, connect would block for the system's own time-out; now it returns WSAEWOULDBLOCK
  // and select bounds the wait. The returned socket stays non-blocking.
  u_long on = 1;
  ioctlsocket(s, FIONBIO, &on);
  if (connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return s;
  *err = WSAGetLastError();
  if (*err != WSAEWOULDBLOCK) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const int ready = WaitConnected(s, MsLeft(deadline));
  int soError = 0;
  int len = sizeof soError;
  // Reads why the connect failed, before closesocket makes the handle unusable.
  getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
  if (ready > 0 && soError == 0) return s;
  // A time-out is reported first, then the socket's own error; WSAECONNREFUSED stands in when
  // neither is known.
  closesocket(s);
  *err = ready == 0 ? WSAETIMEDOUT : (soError != 0 ? soError : WSAECONNREFUSED);
  return INVALID_SOCKET;
}

bool Transient(int err) {
  return err == WSAECONNREFUSED || err == WSAETIMEDOUT || err == WSAEHOSTUNREACH ||
         err == WSAENETUNREACH || err == WSAEHOSTDOWN || err == WSAECONNRESET;
}

}  // namespace

ConnectAttempt ConnectToHost(const TcpOptions& options, const std::string& where) {
  ConnectAttempt attempt;
  // Covers this call alone. The returned socket needs a session held elsewhere, such as one from
  // HoldSockets, because the last WSACleanup ends open sockets.
  WinsockSession session;
  if (session.Error() != 0) {
    attempt.failure = OpenError(session.Error(), "cannot start Winsock");
    return attempt;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup =
      getaddrinfo(options.host.c_str(), std::to_string(options.port).c_str(), &hints, &found);
  if (lookup != 0) {
    attempt.failure = OpenError(lookup, "cannot look up " + options.host);
    attempt.retryable = lookup == WSATRY_AGAIN;
    return attempt;
  }
  int lastError = WSAECONNREFUSED;
  // Each address gets the full time-out: two silent ones at 3000 ms take about 6 s. The first
  // connection ends the loop, and lastError keeps the error of the latest failure.
  for (const addrinfo* a = found; a != nullptr && attempt.socket < 0; a = a->ai_next) {
    const SOCKET s = ConnectOne(*a, options.connectTimeoutMs, &lastError);
    if (s != INVALID_SOCKET) attempt.socket = static_cast<intptr_t>(s);
  }
  freeaddrinfo(found);
  if (attempt.socket < 0) {
    attempt.failure = OpenError(lastError, "cannot connect to " + where);
    if (lastError == WSAECONNREFUSED) attempt.failure.message += RefusedMeaning();
    if (lastError == WSAETIMEDOUT) {
      attempt.failure.message += TimedOutMeaning(options.connectTimeoutMs);
    }
    attempt.retryable = Transient(lastError);
  }
  return attempt;
}

// Tells a peer that accepts and then drops the connection from one that keeps it. Silence for `ms`
// counts as kept, and so does a failed select.
bool ClosedAtOnce(intptr_t socket, uint32_t ms) {
  const SOCKET s = static_cast<SOCKET>(socket);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval limit{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
  if (select(0, &readable, nullptr, nullptr, &limit) <= 0) return false;
  char byte = 0;
  // Peeking leaves the byte for the later reader.
  const int n = recv(s, &byte, 1, MSG_PEEK);
  if (n > 0) return false;  // it talks: not a refusal
  // n is 0 for an orderly close; an error such as WSAECONNRESET also counts as closed, but
  // WSAEWOULDBLOCK only means that nothing was there.
  return n == 0 || WSAGetLastError() != WSAEWOULDBLOCK;
}

// The results of the calls are ignored: a refused option leaves the connection usable without it.
void TuneSocket(intptr_t socket, bool keepAlive) {
  const SOCKET s = static_cast<SOCKET>(socket);
  const BOOL on = TRUE;
  // Turns off Nagle's algorithm, so small writes are not held back for an acknowledgement.
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  if (!keepAlive) return;
  setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
  tcp_keepalive values{1, kKeepIdleMs, kKeepIntervalMs};
  DWORD returned = 0;
  WSAIoctl(s, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr, nullptr);
#ifdef TCP_KEEPCNT
  // Windows 10 1703 and later; older systems refuse it and keep their 10 probes.
  setsockopt(s, IPPROTO_TCP, TCP_KEEPCNT, reinterpret_cast<const char*>(&kKeepCount),
             sizeof kKeepCount);
#endif
}

void CloseSocket(intptr_t socket) { closesocket(static_cast<SOCKET>(socket)); }

// The shared_ptr remembers how to delete a WinsockSession although its type is void, so the last
// copy to go runs the destructor.
std::shared_ptr<void> HoldSockets() { return std::make_shared<WinsockSession>(); }

}  // namespace palvex::ports::detail
