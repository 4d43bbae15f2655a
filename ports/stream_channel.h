// The system's end of a byte stream (a socket, a serial line, a device file), as the stream
// core uses it: calls that never block beyond the waits asked for. One implementation per
// system (posix/fd_channel.cpp, win32/handle_channel.cpp and win32/socket_channel.cpp).
#ifndef PALVEX_PORTS_STREAM_CHANNEL_H
#define PALVEX_PORTS_STREAM_CHANNEL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace palvex::ports::detail {

/// Socket: end of stream means the peer closed. Device: end of file means nothing more
/// yet, unless the device hung up.
enum class StreamKind { Socket, Device };

class StreamChannel {
 public:
  /// What one call moved: `count` bytes; `end` for end of stream or file; `failure` the
  /// port status of an error of the system (then nothing more moves), else 0.
  struct Moved {
    size_t count = 0;
    bool end = false;
    uint32_t failure = 0;
  };

  virtual ~StreamChannel() = default;
  /// Takes up to `room` bytes that the system holds now, without waiting for more.
  virtual Moved Read(uint8_t* to, size_t room) = 0;
  /// Gives the line what it takes now of `count` bytes (count 0: it takes nothing now).
  virtual Moved Write(const uint8_t* from, size_t count) = 0;
  /// Waits up to `ms` for bytes (or a hang-up).
  virtual void WaitReadable(uint32_t ms) = 0;
  /// Waits up to `ms` for room to write.
  virtual void WaitWritable(uint32_t ms) = 0;
  /// After an end of file on a device: whether the device has hung up.
  virtual bool HungUp() = 0;
};

/// The channel over `handle` (a file descriptor, or on Windows a SOCKET or HANDLE), which
/// it takes: `close` releases it (default: the system's close for the kind).
std::unique_ptr<StreamChannel> MakeStreamChannel(intptr_t handle, StreamKind kind,
                                                 std::function<void()> close);

}  // namespace palvex::ports::detail

#endif  // PALVEX_PORTS_STREAM_CHANNEL_H
