// One client connection as the HTTP server reads and writes it, with the time limits it
// lacks of itself: a deadline on the whole of a request's headers (not only on each read,
// which a client sending a byte now and then never reaches), one on its body, one on a
// kept-alive connection's idle wait and one on each stalled send. Every wait for the
// client ends within a tenth of a second of the server stopping. Headers past their size
// limit, a body past the upload limit (counted as it arrives, with its chunk framing) or a
// request past its deadline is answered here (431, 413, 408) and the connection closed;
// what the server writes after that is dropped.
#ifndef PALVEX_CLI_SERVE_CONNECTION_STREAM_H
#define PALVEX_CLI_SERVE_CONNECTION_STREAM_H

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "cli/serve/connection_guard.h"
#include "cli/serve/serve_limits.h"
#include "cli/serve/server_socket.h"

namespace palvex::serve {

class ConnectionStream : public httplib::Stream {
 public:
  /// Over the connected `socket` (not owned); `stopping` ends every wait when set. The
  /// connection is marked in `slot` as waiting for its client from each WaitForRequest to
  /// the next BeginBody, and its waits end when the slot is told to end.
  ConnectionStream(SocketId socket, ConnectionGuard::Slot& slot, const ServeLimits& limits,
                   const std::atomic<bool>& stopping);

  /// Waits up to the idle time for the next request's first byte; false on none, on the
  /// connection closed and once the connection was answered here.
  bool WaitForRequest();
  /// A request begins: its headers are due within the header time.
  void BeginHeaders();
  /// Its headers are in: the body is due within the body time and may hold `maxBody` bytes.
  void BeginBody(uint64_t maxBody);
  /// Body bytes the server has taken since BeginBody.
  uint64_t BodyTaken() const { return bodyTaken_; }
  /// A refusal was sent here; the connection is to be closed.
  bool Answered() const { return answered_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  ::socket_t socket() const override { return static_cast<::socket_t>(socket_); }

 private:
  using Clock = std::chrono::steady_clock;
  // Waits until the socket is readable (or, `forSend`, writable) or `deadline`, in short
  // steps so that a stop is seen soon.
  bool WaitFor(bool forSend, Clock::time_point deadline) const;
  bool Fill();
  void Refuse(int status, const char* reason, const std::string& words);

  const SocketId socket_;
  ConnectionGuard::Slot& slot_;
  const ServeLimits limits_;
  const std::atomic<bool>& stopping_;
  Clock::time_point deadline_;
  bool inBody_ = false;
  size_t headerTaken_ = 0;
  uint64_t maxBody_ = 0;
  uint64_t bodyTaken_ = 0;
  bool answered_ = false;
  char buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_CONNECTION_STREAM_H
