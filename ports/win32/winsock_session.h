// Winsock is usable between WSAStartup and WSACleanup, which the system counts: every user
// of sockets holds a session of its own for as long as it uses them.
#ifndef PALVEX_PORTS_WIN32_WINSOCK_SESSION_H
#define PALVEX_PORTS_WIN32_WINSOCK_SESSION_H

namespace palvex::ports::detail {

class WinsockSession {
 public:
  WinsockSession();
  ~WinsockSession();
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  /// 0, or the error of WSAStartup.
  int Error() const { return error_; }

 private:
  int error_;
};

}  // namespace palvex::ports::detail

#endif  // PALVEX_PORTS_WIN32_WINSOCK_SESSION_H
