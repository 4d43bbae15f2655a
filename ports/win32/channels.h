// The Windows channels of the stream core: a Winsock socket, a file HANDLE (a COM port
// through the communications API, or any other device or file), and a device file's
// HANDLE opened for overlapped I/O.
#ifndef PALVEX_PORTS_WIN32_CHANNELS_H
#define PALVEX_PORTS_WIN32_CHANNELS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "ports/stream_channel.h"

namespace palvex::ports::detail {

/// How long one write to a COM port may wait for the line to take bytes; the core's
/// write loop goes round until its own time-out.
constexpr uint32_t kCommWriteSliceMs = 20;

/// How many of `n` bytes one system read or write asks for: at most 1 GiB, which fits both
/// the DWORD of ReadFile and WriteFile and the int of recv and send. The channel's callers
/// go round for the rest, so a longer request is taken in parts, never cut.
constexpr uint32_t kLargestIoPart = 1u << 30;
inline uint32_t IoPart(size_t n) {
  return n > kLargestIoPart ? kLargestIoPart : static_cast<uint32_t>(n);
}

std::unique_ptr<StreamChannel> MakeSocketChannel(intptr_t socket, std::function<void()> close);
std::unique_ptr<StreamChannel> MakeHandleChannel(intptr_t handle, std::function<void()> close);
/// The channel over a device file's HANDLE opened with FILE_FLAG_OVERLAPPED, whose reads
/// and writes end with their waits; null (the handle closed) when no event can be made.
std::unique_ptr<StreamChannel> MakeOverlappedChannel(intptr_t handle, std::function<void()> close);

}  // namespace palvex::ports::detail

#endif  // PALVEX_PORTS_WIN32_CHANNELS_H
