// The socket calls of the web server's accept loop and connections, in a file per system
// (posix/: descriptors and poll; win32/: Winsock and WSAPoll), so that the accept loop
// and the connection's time limits are written once.
#ifndef PALVEX_CLI_SERVE_SERVER_SOCKET_H
#define PALVEX_CLI_SERVE_SERVER_SOCKET_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace palvex::serve {

/// A socket: a descriptor on POSIX, a SOCKET on Windows.
using SocketId = std::uintptr_t;
/// No socket (-1 on POSIX, INVALID_SOCKET on Windows).
constexpr SocketId kNoSocket = ~SocketId{0};

/// The system's socket layer, in use while one exists (Winsock's start-up and clean-up on
/// Windows; nothing on POSIX). Sockets are made and used only while one does.
class SocketSystem {
 public:
  SocketSystem();
  ~SocketSystem();
  SocketSystem(const SocketSystem&) = delete;
  SocketSystem& operator=(const SocketSystem&) = delete;
};

/// A socket listening on `host` (an IP address) and `port` (0: any free one), the port
/// bound in `*boundPort`; kNoSocket with the reason in `error`. "::" takes IPv4 clients
/// too, as "0.0.0.0" does.
SocketId ListenOn(const std::string& host, int port, int* boundPort, std::string* error);

enum class Accepted {
  Socket,  ///< a connection, in `*accepted`
  Again,   ///< none after all (interrupted, or its client gave up): look again
  Later,   ///< out of sockets: the client waits in the backlog until one is given back
  Failed,  ///< the listener is broken
};
/// Takes the next connection of `listener`, which poll found readable.
Accepted AcceptOne(SocketId listener, SocketId* accepted);

/// Waits up to `ms` for `socket` to be readable (`forSend` false) or writable: 1 when it
/// is (an error or hang-up counts, and shows in the read or send that follows), 0 when the
/// time ran out or the wait was interrupted, -1 when waiting failed.
int WaitReady(SocketId socket, bool forSend, int ms);
/// Up to `size` bytes received; 0 when the client closed, -1 on an error (or, with
/// `nowait`, when nothing is there).
long ReceiveSome(SocketId socket, char* into, size_t size, bool nowait);
/// Bytes sent of `size`, at least one; -1 on an error (or, with `nowait`, when the socket
/// takes nothing now). Never raises a signal.
long SendSome(SocketId socket, const char* from, size_t size, bool nowait);
/// No more sending: the client sees the end of the answer.
void EndSending(SocketId socket);
void CloseSocket(SocketId socket);

/// The IP address and port of the client, and of this end; false (nothing set) when the
/// system cannot tell.
bool PeerAddress(SocketId socket, std::string* ip, int* port);
bool LocalAddress(SocketId socket, std::string* ip, int* port);

/// The last socket call's error in words.
std::string SocketErrorText();

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_SERVER_SOCKET_H
