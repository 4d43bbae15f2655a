// A device file whose driver holds requests: a named pipe stands in for a USB printer that
// never answers and, its buffer full, takes no more. Each call must end with its time-out
// instead of waiting on the device; the test bounds its own wait, and on a hang ends the
// pipe so that the held call returns and the failure is reported.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "palvex/palvex.h"
#include "palvex/ports/port_open.h"
#include "support/result_assert.h"

namespace {

using Clock = std::chrono::steady_clock;

// The server end of a byte-mode pipe of this test's own, with small buffers.
class SilentDevice {
 public:
  explicit SilentDevice(const std::string& name)
      : path_("\\\\.\\pipe\\palvex-" + std::to_string(GetCurrentProcessId()) + "-" + name) {
    server_ = CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_DUPLEX,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                               nullptr);
  }
  ~SilentDevice() { End(); }
  SilentDevice(const SilentDevice&) = delete;
  SilentDevice& operator=(const SilentDevice&) = delete;

  bool Made() const { return server_ != INVALID_HANDLE_VALUE; }
  std::string Address() const { return "file:" + path_; }
  void End() {
    if (server_ != INVALID_HANDLE_VALUE) CloseHandle(server_);
    server_ = INVALID_HANDLE_VALUE;
  }
  bool Say(const std::string& bytes) {
    DWORD put = 0;
    return bytes.size() <= MAXDWORD &&
           WriteFile(server_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) != 0;
  }
  // Up to `count` bytes of what the pipe holds now.
  std::string Hear(size_t count) {
    std::string heard;
    DWORD held = 0;
    while (heard.size() < count && PeekNamedPipe(server_, nullptr, 0, nullptr, &held, nullptr) &&
           held > 0) {
      // At most what the pipe holds, which is a DWORD.
      const DWORD want =
          count - heard.size() < held ? static_cast<DWORD>(count - heard.size()) : held;
      std::string part(want, '\0');
      DWORD got = 0;
      if (ReadFile(server_, &part[0], want, &got, nullptr) == 0) break;
      heard.append(part, 0, got);
    }
    return heard;
  }

 private:
  std::string path_;
  HANDLE server_ = INVALID_HANDLE_VALUE;
};

// Runs `call` on a thread of its own and waits up to 5 s for it; when it is still held, the
// device ends (which lets the call go) and the test fails. The milliseconds the call took.
int64_t WithinBound(SilentDevice& device, const std::function<void()>& call) {
  std::atomic<bool> done{false};
  const Clock::time_point start = Clock::now();
  int64_t took = 0;
  std::thread worker([&] {
    call();
    took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    done = true;
  });
  while (!done && Clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool held = !done;
  if (held) device.End();
  worker.join();
  EXPECT_FALSE(held) << "the call waited on the device past its time-out";
  return took;
}

TEST(WindowsDeviceWaitTest, ADeviceThatNeverAnswersTimesOutTheRead) {
  SilentDevice device("silent");
  ASSERT_TRUE(device.Made());
  std::string words;
  auto port = palvex::ports::OpenPort(device.Address(), &words);
  ASSERT_TRUE(port) << words;
  uint8_t buffer[16];
  uint32_t count = 99;
  uint32_t status = 0;
  const int64_t took =
      WithinBound(device, [&] { status = port->Read(buffer, sizeof buffer, &count, 200); });
  EXPECT_PORT_STATUS(PALVEX_PORT_TIMEOUT, status);
  EXPECT_EQ(0u, count);
  EXPECT_GE(took, 150);
  EXPECT_LT(took, 2000);
  // A request the driver held was cancelled: the next exchange works on the same port.
  ASSERT_TRUE(device.Say(std::string("7abcd\0", 6)));
  std::string answer;
  status = PALVEX_PORT_TIMEOUT;
  for (int i = 0; i < 20 && status == PALVEX_PORT_TIMEOUT; ++i) {
    count = 0;
    status = port->Read(buffer, sizeof buffer, &count, 100);
    answer.append(reinterpret_cast<char*>(buffer), count);
  }
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, status);
  EXPECT_EQ(std::string("7abcd\0", 6), answer);
}

TEST(WindowsDeviceWaitTest, ADeviceThatTakesNoMoreTimesOutTheWrite) {
  SilentDevice device("full");
  ASSERT_TRUE(device.Made());
  std::string words;
  auto port = palvex::ports::OpenPort(device.Address(), &words);
  ASSERT_TRUE(port) << words;
  constexpr uint32_t kWriteSize = 1u << 20;  // the port's length is 32 bits: no cast
  const std::vector<uint8_t> bytes(kWriteSize, 0x55);
  uint32_t written = 0;
  uint32_t status = 0;
  const int64_t took =
      WithinBound(device, [&] { status = port->Write(bytes.data(), kWriteSize, &written, 200); });
  // What the pipe's buffer took counts as progress; the rest is left for the next call.
  EXPECT_LT(written, bytes.size());
  EXPECT_PORT_STATUS(written != 0 ? PALVEX_PORT_OK : PALVEX_PORT_BUSY, status);
  EXPECT_LT(took, 2000);
  // What the port counted as written is what the device has, no more.
  const std::string heard = device.Hear(bytes.size());
  EXPECT_EQ(written, heard.size());
}

TEST(WindowsDeviceWaitTest, ARequestAndItsAnswerPassThroughTheDevice) {
  SilentDevice device("talks");
  ASSERT_TRUE(device.Made());
  std::string words;
  auto port = palvex::ports::OpenPort(device.Address() + "?gap=20", &words);
  ASSERT_TRUE(port) << words;
  uint32_t written = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_OK,
                     port->Write(reinterpret_cast<const uint8_t*>("?!"), 2, &written, 500));
  EXPECT_EQ(2u, written);
  EXPECT_EQ("?!", device.Hear(2));
  // The device ends its side: the port has lost it.
  device.End();
  uint8_t buffer[8];
  uint32_t count = 0;
  EXPECT_NE(PALVEX_PORT_OK, port->Read(buffer, sizeof buffer, &count, 200));
  EXPECT_NE(0u, port->PrepareSend());
}

}  // namespace
