// A loopback TCP client that sends bytes as a test gives them, for what an HTTP client
// library would not send: requests framed wrongly, headers a byte at a time, connections
// left idle.
#ifndef PALVEX_TESTS_SERVE_RAW_CONNECTION_H
#define PALVEX_TESTS_SERVE_RAW_CONNECTION_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace palvex::serve {

class RawConnection {
 public:
  explicit RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = socket_ >= 0 &&
                 connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() {
    if (socket_ >= 0) close(socket_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return connected_; }

  /// False once the server no longer takes bytes (it closed the connection).
  bool Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t done = send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (done <= 0) return false;
      sent += static_cast<size_t>(done);
    }
    return true;
  }

  /// What arrives until the server closes the connection or `within` passes, or once
  /// `marker` (when not empty) has arrived.
  std::string ReadUntilClosed(std::chrono::milliseconds within, const std::string& marker = "") {
    const auto end = std::chrono::steady_clock::now() + within;
    std::string got;
    closed_ = false;
    for (;;) {
      // Looked at once at least, so that a wait of 0 tells whether the server closed.
      const auto left = std::max(std::chrono::milliseconds(0),
                                 std::chrono::duration_cast<std::chrono::milliseconds>(
                                     end - std::chrono::steady_clock::now()));
      pollfd entry{socket_, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) return got;
      char buffer[4096];
      const ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        return got;
      }
      got.append(buffer, static_cast<size_t>(n));
      if (!marker.empty() && got.find(marker) != std::string::npos) return got;
    }
  }
  /// Whether the last ReadUntilClosed saw the connection closed.
  bool Closed() const { return closed_; }

  /// The status of an HTTP answer's first line ("HTTP/1.1 413 ..."); 0 without one.
  static int StatusOf(const std::string& answer) {
    if (answer.compare(0, 5, "HTTP/") != 0 || answer.find(' ') == std::string::npos) return 0;
    return std::atoi(answer.c_str() + answer.find(' ') + 1);
  }

 private:
  int socket_;
  bool connected_ = false;
  bool closed_ = false;
};

}  // namespace palvex::serve

#endif  // PALVEX_TESTS_SERVE_RAW_CONNECTION_H
