// The listening socket of the web server and its accept loop, in front of the HTTP
// request handling: each connection admitted by the connection caps gets a thread of its
// own for as long as it is open (the time limits of ConnectionStream bound that), so that
// slow or idle clients never hold the threads others are answered on; one refused is told
// 503 and closed at once, one whose place a newer one took is closed without an answer.
// The HTTP library's own accept loop has neither caps nor the client's address before a
// thread is taken, so it is not used.
#ifndef PALVEX_CLI_SERVE_ACCEPT_FRONT_H
#define PALVEX_CLI_SERVE_ACCEPT_FRONT_H

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "cli/serve/connection_guard.h"
#include "cli/serve/serve_limits.h"
#include "cli/serve/server_socket.h"

namespace palvex::serve {

class AcceptFront {
 public:
  /// Serves one admitted connection on its own thread, until `slot` is told to end at the
  /// latest; the socket is closed after.
  using ServeConnection = std::function<void(SocketId socket, ConnectionGuard::Slot& slot)>;

  explicit AcceptFront(const ServeLimits& limits);
  /// Stops and waits for the connections' threads.
  ~AcceptFront();
  AcceptFront(const AcceptFront&) = delete;
  AcceptFront& operator=(const AcceptFront&) = delete;

  /// Listens on `host` (an IP address) and `port` (0: any free one); the port bound, or
  /// -1 with the reason in `error`.
  int Bind(const std::string& host, int port, std::string* error);
  /// Accepts until Stop, then waits for every connection's thread to end. False when
  /// accepting failed (or nothing is bound).
  bool Run(const ServeConnection& serve);
  /// Ends Run within a tenth of a second; callable from any thread, before Run too.
  void Stop();
  /// Set by Stop: every wait of a connection ends on it.
  const std::atomic<bool>& Stopping() const { return stopping_; }

 private:
  struct Connection;
  void Admit(SocketId socket, const ServeConnection& serve);
  void Reap(bool all);

  const ServeLimits limits_;
  SocketSystem system_;  // before the sockets below and gone after them
  ConnectionGuard guard_;
  std::atomic<bool> stopping_{false};
  SocketId listener_ = kNoSocket;
  std::list<std::unique_ptr<Connection>> connections_;  // the accept loop's alone
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_ACCEPT_FRONT_H
