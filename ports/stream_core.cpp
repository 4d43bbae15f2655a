#include "ports/stream_core.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace palvex::ports::detail {
namespace {

uint32_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr size_t kChunk = 65536;
// A device at end of file cannot be waited on (it stays readable): look again after this
// pause.
constexpr uint32_t kEndOfFilePollMs = 10;

}  // namespace

StreamCore::StreamCore(intptr_t handle, Kind kind, uint32_t quietGapMs, std::function<void()> close)
    : channel_(MakeStreamChannel(handle, kind, std::move(close))),
      kind_(kind),
      completion_(quietGapMs),
      chunk_(kChunk) {}

StreamCore::StreamCore(std::unique_ptr<StreamChannel> channel, Kind kind, uint32_t quietGapMs)
    : channel_(std::move(channel)), kind_(kind), completion_(quietGapMs), chunk_(kChunk) {}

StreamCore::~StreamCore() = default;

bool StreamCore::Drain() {
  while (lost_ == 0) {
    // Bytes beyond the bound stay in the system's buffers: over TCP the window closes and
    // the peer waits.
    const size_t room = kStreamHeldLimit - std::min<size_t>(kStreamHeldLimit, completion_.Held());
    if (room == 0) return true;
    const StreamChannel::Moved got = channel_->Read(chunk_.data(), std::min(room, chunk_.size()));
    if (got.count > 0) {
      lastAddMs_ = NowMs();
      completion_.Add(chunk_.data(), got.count, lastAddMs_);
      highestHeld_ = std::max(highestHeld_, completion_.Held());
      continue;
    }
    if (got.end) {
      if (kind_ == Kind::Socket) {
        lost_ = PALVEX_PORT_DISCONNECTED;
        return true;
      }
      // A device or file at its end: gone when it has hung up, else nothing more yet.
      if (channel_->HungUp()) lost_ = PALVEX_PORT_DISCONNECTED;
      return false;
    }
    lost_ = got.failure;
    return true;
  }
  return true;
}

void StreamCore::WaitReadable(uint32_t ms, bool atEndOfFile) {
  if (atEndOfFile) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, kEndOfFilePollMs)));
    return;
  }
  channel_->WaitReadable(ms);
}

uint32_t StreamCore::Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) {
  if (count == nullptr || (buffer == nullptr && size != 0)) return PALVEX_PORT_INVALID_ARGUMENT;
  *count = 0;
  const uint32_t start = NowMs();
  for (;;) {
    const bool readable = Drain();
    const bool full = Full();
    const uint32_t real = NowMs();
    // While the bound holds bytes back the line is not quiet: the completion is asked as
    // of the last bytes taken in, so that no gap ends an answer that goes on.
    const uint32_t now = full ? lastAddMs_ : real;
    if (completion_.Ready(now)) {
      const CAnswerCompletion::Taken taken = completion_.Take(buffer, size, now);
      *count = static_cast<uint32_t>(taken.count);
      return taken.complete ? PALVEX_PORT_OK : PALVEX_PORT_TIMEOUT;
    }
    // An answer cut short by the loss will never be complete.
    if (lost_ != 0) return lost_;
    const uint32_t elapsed = real - start;
    // A full buffer is handed over at once: only taking from it lets more bytes in.
    if (full || elapsed >= timeoutMs) {
      const CAnswerCompletion::Taken taken = completion_.Take(buffer, size, now);
      *count = static_cast<uint32_t>(taken.count);
      return PALVEX_PORT_TIMEOUT;
    }
    uint32_t wait = timeoutMs - elapsed;
    if (const auto quiet = completion_.MsUntilQuiet(now)) wait = std::min(wait, *quiet);
    WaitReadable(std::max<uint32_t>(wait, 1), !readable);
  }
}

uint32_t StreamCore::Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                           uint32_t timeoutMs) {
  if (written == nullptr || (bytes == nullptr && count != 0)) {
    return PALVEX_PORT_INVALID_ARGUMENT;
  }
  *written = 0;
  if (lost_ != 0) return lost_;
  const uint32_t start = NowMs();
  while (*written < count) {
    const size_t left = count - *written;
    const StreamChannel::Moved put = channel_->Write(bytes + *written, left);
    if (put.count > 0) {
      *written += static_cast<uint32_t>(put.count);
      continue;
    }
    if (put.failure != 0) {
      lost_ = put.failure;
      return lost_;
    }
    // Out of time: progress counts as success, so that the engine goes on with the rest
    // and its time-out starts again; a line that took nothing is busy.
    const uint32_t elapsed = NowMs() - start;
    if (elapsed >= timeoutMs) return *written != 0 ? PALVEX_PORT_OK : PALVEX_PORT_BUSY;
    channel_->WaitWritable(timeoutMs - elapsed);
  }
  return PALVEX_PORT_OK;
}

uint32_t StreamCore::PrepareSend() {
  completion_.Restart();
  return lost_;
}

}  // namespace palvex::ports::detail
