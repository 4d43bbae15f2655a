// A stream over a file HANDLE. A COM port reads through the communications API's time-outs
// (a read returns at once with what the line holds) and is waited on through its input
// count; any other device or file reads and writes as its driver completes the calls.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "ports/os_status.h"
#include "ports/win32/channels.h"

namespace palvex::ports::detail {
namespace {

// How often a COM port's input count is looked at while waiting for bytes.
constexpr DWORD kCommPollMs = 2;
// A file at its end, or a device without a way to wait on it: look again after this.
constexpr DWORD kFilePollMs = 10;

class HandleChannel final : public StreamChannel {
 public:
  HandleChannel(HANDLE handle, std::function<void()> close)
      : handle_(handle), close_(std::move(close)) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    comm_ = GetCommState(handle_, &dcb) != 0;
    if (!comm_) return;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;  // with both read totals 0: return at once
    timeouts.WriteTotalTimeoutConstant = kCommWriteSliceMs;
    SetCommTimeouts(handle_, &timeouts);
  }
  ~HandleChannel() override {
    if (close_) {
      close_();
    } else {
      CloseHandle(handle_);
    }
  }
  HandleChannel(const HandleChannel&) = delete;
  HandleChannel& operator=(const HandleChannel&) = delete;

  Moved Read(uint8_t* to, size_t room) override {
    DWORD got = 0;
    if (ReadFile(handle_, to, IoPart(room), &got, nullptr) == 0) {
      const DWORD err = GetLastError();
      if (err == ERROR_HANDLE_EOF) return {0, true, 0};
      return {0, false, StatusOnTransfer(static_cast<int>(err), true)};
    }
    // A COM port with nothing in its input has not ended; a file or device has.
    if (got == 0) return {0, !comm_, 0};
    return {got, false, 0};
  }

  Moved Write(const uint8_t* from, size_t count) override {
    DWORD put = 0;
    if (WriteFile(handle_, from, IoPart(count), &put, nullptr) == 0) {
      const DWORD err = GetLastError();
      // A COM port's write time-out with nothing taken: the line is busy.
      if (err == ERROR_TIMEOUT || err == ERROR_SEM_TIMEOUT) return {};
      return {0, false, StatusOnTransfer(static_cast<int>(err), false)};
    }
    return {put, false, 0};
  }

  void WaitReadable(uint32_t ms) override {
    if (!comm_) {
      Sleep(std::min<DWORD>(ms, kFilePollMs));
      return;
    }
    const DWORD start = GetTickCount();
    for (;;) {
      COMSTAT status{};
      DWORD errors = 0;
      if (ClearCommError(handle_, &errors, &status) == 0 || status.cbInQue > 0) return;
      const DWORD elapsed = GetTickCount() - start;
      if (elapsed >= ms) return;
      Sleep(std::min<DWORD>(ms - elapsed, kCommPollMs));
    }
  }

  // A COM port's write already waited its slice; a file or device is waited on by time.
  void WaitWritable(uint32_t ms) override {
    if (!comm_) Sleep(std::min<DWORD>(ms, kFilePollMs));
  }

  // A COM port whose driver no longer answers is gone (a USB adapter unplugged).
  bool HungUp() override {
    if (!comm_) return false;
    COMSTAT status{};
    DWORD errors = 0;
    return ClearCommError(handle_, &errors, &status) == 0;
  }

 private:
  HANDLE handle_;
  std::function<void()> close_;
  bool comm_ = false;
};

}  // namespace

std::unique_ptr<StreamChannel> MakeHandleChannel(intptr_t handle, std::function<void()> close) {
  return std::make_unique<HandleChannel>(reinterpret_cast<HANDLE>(handle), std::move(close));
}

std::unique_ptr<StreamChannel> MakeStreamChannel(intptr_t handle, StreamKind kind,
                                                 std::function<void()> close) {
  if (kind == StreamKind::Socket) return MakeSocketChannel(handle, std::move(close));
  return MakeHandleChannel(handle, std::move(close));
}

}  // namespace palvex::ports::detail
