// The Win32 and Winsock codes in the one table of port statuses, and their words.
#include <winsock2.h>
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "ports/os_status.h"
#include "support/result_assert.h"

namespace {

// Checks how system error codes become port statuses, with one row for each code. The same code is
// looked up twice, once as a failure to open and once as a failed read, because the two may
// differ: a time-out while opening stays a time-out, but during a transfer it counts as a lost
// connection. Each row also checks the error object built for a failed open, which keeps the
// original code and puts it into the message.
struct Row {
  const char* name;
  int err;
  uint32_t onOpen;
  uint32_t onRead;
};

class WindowsErrorTableTest : public ::testing::TestWithParam<Row> {};

TEST_P(WindowsErrorTableTest, MapsTheCodeForOpenAndTransfer) {
  const Row& r = GetParam();
  EXPECT_PORT_STATUS(r.onOpen, palvex::ports::StatusOnOpen(r.err)) << r.name;
  // The second argument is true for a read and false for a write; it decides which failure status
  // a code without a closer match gets.
  EXPECT_PORT_STATUS(r.onRead, palvex::ports::StatusOnTransfer(r.err, true)) << r.name;
  const palvex::ports::PortError words = palvex::ports::OpenError(r.err, "cannot open x");
  EXPECT_EQ(r.onOpen, words.status) << r.name;
  EXPECT_EQ(r.err, words.osError) << r.name;
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // caller's words come first.
  EXPECT_EQ(0u, words.message.rfind("cannot open x: ", 0)) << words.message;
  EXPECT_NE(std::string::npos, words.message.find("(error " + std::to_string(r.err) + ")"))
      << words.message;
}

constexpr uint32_t kReadFailed = PALVEX_PORT_READ_FAILED;

// The last row, a code with no status of its own, shows the fallback: an I/O error on open and a
// read failure on transfer.
INSTANTIATE_TEST_SUITE_P(
    Codes, WindowsErrorTableTest,
    ::testing::Values(
        Row{"refused", WSAECONNREFUSED, PALVEX_PORT_UNAVAILABLE, kReadFailed},
        Row{"host unreachable", WSAEHOSTUNREACH, PALVEX_PORT_UNAVAILABLE, kReadFailed},
        Row{"network unreachable", WSAENETUNREACH, PALVEX_PORT_UNAVAILABLE, kReadFailed},
        Row{"host not found", WSAHOST_NOT_FOUND, PALVEX_PORT_UNAVAILABLE, kReadFailed},
        Row{"timed out", WSAETIMEDOUT, PALVEX_PORT_TIMEOUT, PALVEX_PORT_DISCONNECTED},
        Row{"reset", WSAECONNRESET, PALVEX_PORT_IO_ERROR, PALVEX_PORT_DISCONNECTED},
        Row{"aborted", WSAECONNABORTED, PALVEX_PORT_IO_ERROR, PALVEX_PORT_DISCONNECTED},
        Row{"file not found", ERROR_FILE_NOT_FOUND, PALVEX_PORT_UNAVAILABLE, kReadFailed},
        Row{"path not found", ERROR_PATH_NOT_FOUND, PALVEX_PORT_UNAVAILABLE, kReadFailed},
        Row{"access denied", ERROR_ACCESS_DENIED, PALVEX_PORT_UNAVAILABLE, kReadFailed},
        Row{"sharing violation", ERROR_SHARING_VIOLATION, PALVEX_PORT_UNAVAILABLE, kReadFailed},
        Row{"bad name", ERROR_INVALID_NAME, PALVEX_PORT_INVALID_ARGUMENT, kReadFailed},
        Row{"bad parameter", ERROR_INVALID_PARAMETER, PALVEX_PORT_INVALID_ARGUMENT, kReadFailed},
        Row{"device removed", ERROR_DEVICE_NOT_CONNECTED, PALVEX_PORT_IO_ERROR,
            PALVEX_PORT_DISCONNECTED},
        Row{"pipe ended", ERROR_BROKEN_PIPE, PALVEX_PORT_IO_ERROR, PALVEX_PORT_DISCONNECTED},
        Row{"other", ERROR_CRC, PALVEX_PORT_IO_ERROR, kReadFailed}),
    [](const ::testing::TestParamInfo<Row>& info) {
      std::string name = info.param.name;
      // GoogleTest allows only letters, digits and underscores in these names, so "host not found"
      // becomes "host_not_found".
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

TEST(WindowsErrorTableTest, AFailedWriteIsAWriteFailure) {
  EXPECT_PORT_STATUS(PALVEX_PORT_WRITE_FAILED,
                     palvex::ports::StatusOnTransfer(ERROR_DISK_FULL, false));
  // A lost connection gives the same status in both directions; the flag matters only for codes
  // such as the full disk above.
  EXPECT_PORT_STATUS(PALVEX_PORT_DISCONNECTED,
                     palvex::ports::StatusOnTransfer(WSAECONNRESET, false));
}

}  // namespace
