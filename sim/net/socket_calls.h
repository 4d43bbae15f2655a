// The system calls of the simulated printer's server, in a file per system: sockets are
// file descriptors on POSIX and Winsock handles on Windows (held here as int, which every
// Winsock handle fits), and a given byte stream exists only on POSIX.
#ifndef PALVEX_SIM_NET_SOCKET_CALLS_H
#define PALVEX_SIM_NET_SOCKET_CALLS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace palvex::sim::net {

/// Sockets are usable while one exists (Winsock's start-up and clean-up on Windows).
class SocketSession {
 public:
  SocketSession();
  ~SocketSession();
  SocketSession(const SocketSession&) = delete;
  SocketSession& operator=(const SocketSession&) = delete;
};

/// One line to wait on; fd -1 is skipped. `readable`/`writable` say what it is ready for
/// afterwards; a hang-up or an error counts as readable (the read tells which).
struct Watched {
  int fd = -1;
  bool wantWrite = false;
  bool readable = false;
  bool writable = false;
};

/// Waits up to `timeoutMs` (-1: no limit) until a line is ready; false on a failure other
/// than an interruption.
bool WaitReady(std::vector<Watched>& lines, int timeoutMs);

/// A connected client of the listening socket (non-blocking, no delay on small writes),
/// or -1 when none is waiting.
int AcceptClient(int listenFd);

/// Result of ReadLine and WriteLine beside a count of bytes: nothing now, or gone.
constexpr long kLineBusy = -1;
constexpr long kLineGone = -2;

/// Bytes read from a line (> 0), kLineBusy, or kLineGone (closed or failed). `socket`:
/// a socket rather than a given stream.
long ReadLine(int fd, bool socket, uint8_t* bytes, size_t size);
/// Bytes written (> 0), or kLineBusy when it takes none now (or is gone).
long WriteLine(int fd, bool socket, const uint8_t* bytes, size_t size);
void CloseLine(int fd, bool socket);

/// Makes a given stream non-blocking; false when it cannot be.
bool MakeStreamNonBlocking(int fd);

/// The line Stop wakes the server through: read end in wake[0], write end in wake[1] (the
/// same socket on Windows); false when none can be made.
bool MakeWakeLine(int wake[2]);
/// Makes the wake line readable; safe from a signal handler.
void PokeWakeLine(const int wake[2]);
void CloseWakeLine(int wake[2]);

}  // namespace palvex::sim::net

#endif  // PALVEX_SIM_NET_SOCKET_CALLS_H
