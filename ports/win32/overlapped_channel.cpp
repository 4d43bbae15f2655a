// A stream over a device file's HANDLE opened for overlapped I/O. A driver may hold a read
// until its device has something to say (a USB printer with nothing to say holds it for
// good), so every read and write here is started, waited on for at most the time it is
// given and, when that runs out, cancelled and waited for: no request outlives the call
// that made it, and the port keeps its time-outs.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "ports/os_status.h"
#include "ports/win32/channels.h"

namespace palvex::ports::detail {
namespace {

// How much one read asks for; what the core has no room for waits here.
constexpr size_t kReadChunk = 65536;
// How long one write may wait for the device to take bytes; the core's write loop goes
// round until its own time-out.
constexpr DWORD kWriteSliceMs = 20;

// One request at a time: its OVERLAPPED and the manual-reset event it signals.
class Request {
 public:
  struct Done {
    DWORD moved = 0;
    DWORD error = 0;  // 0: completed; ERROR_OPERATION_ABORTED: cancelled
  };

  Request() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Request() {
    if (event_ != nullptr) CloseHandle(event_);
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  bool Valid() const { return event_ != nullptr; }

  // A fresh OVERLAPPED at `offset` (files only: a device or pipe takes 0).
  OVERLAPPED* Start(uint64_t offset) {
    overlapped_ = OVERLAPPED{};
    overlapped_.Offset = static_cast<DWORD>(offset);
    overlapped_.OffsetHigh = static_cast<DWORD>(offset >> 32);
    overlapped_.hEvent = event_;
    return &overlapped_;
  }

  // Waits up to `ms` for the request started on `handle`; then cancels it and waits for
  // the cancel, so that the buffer is free again whatever happened.
  Done Finish(HANDLE handle, DWORD ms) {
    if (WaitForSingleObject(event_, ms) != WAIT_OBJECT_0) CancelIoEx(handle, &overlapped_);
    Done done;
    if (GetOverlappedResult(handle, &overlapped_, &done.moved, TRUE) == 0) {
      done.error = GetLastError();
    }
    return done;
  }

 private:
  HANDLE event_;
  OVERLAPPED overlapped_{};
};

class OverlappedChannel final : public StreamChannel {
 public:
  OverlappedChannel(HANDLE handle, std::function<void()> close)
      : handle_(handle), close_(std::move(close)), buffer_(kReadChunk) {
    seekable_ = GetFileType(handle_) == FILE_TYPE_DISK;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    comm_ = GetCommState(handle_, &dcb) != 0;
    if (!comm_) return;
    // A COM port named as a device file: a read returns with what the line holds, or
    // waits for the first byte (the wait here bounds it).
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = MAXDWORD - 1;
    SetCommTimeouts(handle_, &timeouts);
  }
  ~OverlappedChannel() override {
    if (close_) {
      close_();
    } else {
      CloseHandle(handle_);
    }
  }
  OverlappedChannel(const OverlappedChannel&) = delete;
  OverlappedChannel& operator=(const OverlappedChannel&) = delete;

  bool Valid() const { return read_.Valid() && write_.Valid(); }

  // What the last wait brought: bytes, the end of the file, or a failure.
  Moved Read(uint8_t* to, size_t room) override {
    if (taken_ < got_) {
      const size_t n = std::min(room, got_ - taken_);
      std::memcpy(to, buffer_.data() + taken_, n);
      taken_ += n;
      return {n, false, 0};
    }
    if (ended_) {
      ended_ = false;
      return {0, true, 0};
    }
    return {0, false, failure_};
  }

  Moved Write(const uint8_t* from, size_t count) override {
    OVERLAPPED* overlapped = write_.Start(seekable_ ? offset_ : 0);
    if (WriteFile(handle_, from, IoPart(count), nullptr, overlapped) == 0 &&
        GetLastError() != ERROR_IO_PENDING) {
      return {0, false, StatusOnTransfer(static_cast<int>(GetLastError()), false)};
    }
    const Request::Done done = write_.Finish(handle_, kWriteSliceMs);
    offset_ += done.moved;
    // A cancelled write is a device that took nothing, or part, in its slice.
    if (done.error != 0 && done.error != ERROR_OPERATION_ABORTED) {
      return {0, false, StatusOnTransfer(static_cast<int>(done.error), false)};
    }
    return {done.moved, false, 0};
  }

  // Reads, for at most `ms`: what comes is handed over by the next Read.
  void WaitReadable(uint32_t ms) override {
    if (taken_ < got_ || ended_ || failure_ != 0) return;
    got_ = taken_ = 0;
    OVERLAPPED* overlapped = read_.Start(seekable_ ? offset_ : 0);
    if (ReadFile(handle_, buffer_.data(), IoPart(buffer_.size()), nullptr, overlapped) == 0 &&
        GetLastError() != ERROR_IO_PENDING) {
      Note(GetLastError());
      return;
    }
    const Request::Done done = read_.Finish(handle_, ms);
    got_ = done.moved;
    offset_ += done.moved;
    if (done.error != 0) {
      Note(done.error);
    } else if (got_ == 0 && !comm_) {
      ended_ = true;  // a file at its end; a COM port's empty read is only quiet
    }
  }

  // The write waited its slice already.
  void WaitWritable(uint32_t) override {}

  // A COM port whose driver no longer answers is gone (a USB adapter unplugged).
  bool HungUp() override {
    if (!comm_) return false;
    COMSTAT status{};
    DWORD errors = 0;
    return ClearCommError(handle_, &errors, &status) == 0;
  }

 private:
  void Note(DWORD error) {
    if (error == ERROR_HANDLE_EOF) {
      ended_ = true;
    } else if (error != ERROR_OPERATION_ABORTED) {  // cancelled: the wait ran out
      failure_ = StatusOnTransfer(static_cast<int>(error), true);
    }
  }

  HANDLE handle_;
  std::function<void()> close_;
  Request read_;
  Request write_;
  std::vector<uint8_t> buffer_;
  size_t got_ = 0;
  size_t taken_ = 0;
  bool ended_ = false;
  uint32_t failure_ = 0;
  bool comm_ = false;
  bool seekable_ = false;
  uint64_t offset_ = 0;  // a file's position, shared by reads and writes as a file pointer
};

}  // namespace

std::unique_ptr<StreamChannel> MakeOverlappedChannel(intptr_t handle, std::function<void()> close) {
  auto channel =
      std::make_unique<OverlappedChannel>(reinterpret_cast<HANDLE>(handle), std::move(close));
  if (!channel->Valid()) return nullptr;
  return channel;
}

}  // namespace palvex::ports::detail
