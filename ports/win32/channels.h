// The Windows channels of the stream core: a Winsock socket, a file HANDLE (a COM port
// through the communications API, or any other device or file), and a device file's
// HANDLE opened for overlapped I/O.
#ifndef PALVEX_PORTS_WIN32_CHANNELS_H
#define PALVEX_PORTS_WIN32_CHANNELS_H

#include <cstdint>
#include <functional>
#include <memory>

#include "ports/stream_channel.h"

namespace palvex::ports::detail {

/// How long one write to a COM port may wait for the line to take bytes; the core's
/// write loop goes round until its own time-out.
constexpr uint32_t kCommWriteSliceMs = 20;

std::unique_ptr<StreamChannel> MakeSocketChannel(intptr_t socket, std::function<void()> close);
std::unique_ptr<StreamChannel> MakeHandleChannel(intptr_t handle, std::function<void()> close);
/// The channel over a device file's HANDLE opened with FILE_FLAG_OVERLAPPED, whose reads
/// and writes end with their waits; null (the handle closed) when no event can be made.
std::unique_ptr<StreamChannel> MakeOverlappedChannel(intptr_t handle, std::function<void()> close);

}  // namespace palvex::ports::detail

#endif  // PALVEX_PORTS_WIN32_CHANNELS_H
