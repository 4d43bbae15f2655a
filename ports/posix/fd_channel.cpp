// A stream over a file descriptor (socket, terminal, device file), non-blocking, waited on
// with poll.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "ports/os_status.h"
#include "ports/stream_channel.h"

namespace palvex::ports::detail {
namespace {

// Owns its descriptor from construction to destruction. Copying is deleted because two owners
// would close the same descriptor twice.
class FdChannel final : public StreamChannel {
 public:
  FdChannel(int fd, StreamKind kind, std::function<void()> close)
      : fd_(fd), kind_(kind), close_(std::move(close)) {
    // Read and Write count on EAGAIN to come back at once; on a blocking descriptor they could
    // stall past any time limit. The other flags are kept.
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
  ~FdChannel() override {
    // A closer given by the opener replaces the plain close, so the descriptor is released one way
    // only.
    if (close_) {
      close_();
    } else {
      ::close(fd_);
    }
  }
  FdChannel(const FdChannel&) = delete;
  FdChannel& operator=(const FdChannel&) = delete;

  Moved Read(uint8_t* to, size_t room) override {
    for (;;) {
      const ssize_t n = ::read(fd_, to, room);
      if (n > 0) return {static_cast<size_t>(n), false, 0};
      // Sets the second field, the end mark. A terminal with VMIN and VTIME at 0 can also return 0
      // when no input is waiting.
      if (n == 0) return {0, true, 0};
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
      return {0, false, StatusOnTransfer(errno, true)};
    }
  }

  Moved Write(const uint8_t* from, size_t count) override {
    for (;;) {
      // send() on a socket so that a closed peer gives EPIPE rather than SIGPIPE.
      const ssize_t n = kind_ == StreamKind::Socket ? ::send(fd_, from, count, MSG_NOSIGNAL)
                                                    : ::write(fd_, from, count);
      // May be fewer than `count`; the rest is left to the caller.
      if (n > 0) return {static_cast<size_t>(n), false, 0};
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        return {0, false, StatusOnTransfer(errno, false)};
      }
      return {};
    }
  }

  void WaitReadable(uint32_t ms) override { Wait(POLLIN, ms); }
  void WaitWritable(uint32_t ms) override { Wait(POLLOUT, ms); }

  bool HungUp() override {
    // Looks without waiting. poll reports POLLHUP whether or not it is asked for, and waiting
    // input alone does not count as a hang-up.
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
  }

 private:
  void Wait(short events, uint32_t ms) {
    pollfd p{fd_, events, 0};
    // The outcome is not passed on: time-out, signal and readiness look alike, and the next
    // transfer shows which it was.
    poll(&p, 1, static_cast<int>(ms));
  }

  int fd_;
  StreamKind kind_;
  std::function<void()> close_;
};

}  // namespace

std::unique_ptr<StreamChannel> MakeStreamChannel(intptr_t handle, StreamKind kind,
                                                 std::function<void()> close) {
  return std::make_unique<FdChannel>(static_cast<int>(handle), kind, std::move(close));
}

}  // namespace palvex::ports::detail
