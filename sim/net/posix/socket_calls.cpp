/*
 * Does the server's waiting, accepting, reading and writing with POSIX calls on non-blocking
 * descriptors, and turns errno into the few results the server acts on. WaitReady tells which
 * lines to touch; the calls after it return at once even if a line is no longer ready. The end of
 * a line shows up in ReadLine, since WriteLine reports a dead line as busy.
 */
#include "sim/net/socket_calls.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace palvex::sim::net {

SocketSession::SocketSession() = default;
SocketSession::~SocketSession() = default;

bool WaitReady(std::vector<Watched>& lines, int timeoutMs) {
  std::vector<pollfd> polled;
  polled.reserve(lines.size());
  for (const Watched& line : lines) {
    polled.push_back({line.fd, static_cast<short>(POLLIN | (line.wantWrite ? POLLOUT : 0)), 0});
  }
  // After an interruption each revents is still 0, so the result is true with no line ready.
  if (poll(polled.data(), polled.size(), timeoutMs) < 0 && errno != EINTR) return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    lines[i].readable = (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    lines[i].writable = (polled[i].revents & POLLOUT) != 0;
  }
  return true;
}

int AcceptClient(int listenFd) {
  const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

long ReadLine(int fd, bool /*socket*/, uint8_t* bytes, size_t size) {
  const ssize_t n = read(fd, bytes, size);
  if (n > 0) return static_cast<long>(n);
  // A count of 0 is the end of the stream and, like the other errors, falls through to kLineGone.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return kLineBusy;
  return kLineGone;
}

long WriteLine(int fd, bool socket, const uint8_t* bytes, size_t size) {
  for (;;) {
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; send works on sockets only, so a
    // given stream goes through write.
    const ssize_t n = socket ? send(fd, bytes, size, MSG_NOSIGNAL) : write(fd, bytes, size);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && errno == EINTR) continue;
    return kLineBusy;  // full for now (or gone: the next read tells)
  }
}

void CloseLine(int fd, bool /*socket*/) { close(fd); }

bool MakeStreamNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool MakeWakeLine(int wake[2]) { return pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0; }

void PokeWakeLine(const int wake[2]) {
  const char byte = 1;
  // The result does not matter: a full pipe already holds a stop request.
  ssize_t ignored = write(wake[1], &byte, 1);
  (void)ignored;
}

void CloseWakeLine(int wake[2]) {
  for (int i = 0; i < 2; ++i) {
    if (wake[i] >= 0) close(wake[i]);
    wake[i] = -1;
  }
}

}  // namespace palvex::sim::net
