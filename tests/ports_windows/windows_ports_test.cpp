// The Windows ports on their own system calls: device files and COM ports opened for one
// program alone, the serial line's parameter and error paths, TCP through Winsock with the
// busy and refused printer, the answer completion over a socket, and trace.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "palvex/palvex.h"
#include "palvex/ports/device_file_port.h"
#include "palvex/ports/port_open.h"
#include "palvex/ports/serial_port.h"
#include "palvex/ports/tcp_port.h"
#include "palvex/ports/trace_port.h"
#include "support/result_assert.h"

namespace {

using palvex::ports::DeviceFileOptions;
using palvex::ports::DeviceFilePort;
using palvex::ports::PortError;
using palvex::ports::SerialOptions;
using palvex::ports::SerialPort;

// Exercises the ports against real system objects: temporary files stand in for devices, and
// loopback sockets for network printers. Each test opens a port, directly or by address, then
// checks the status together with the words of the error. The helper classes own the file or the
// socket and release it when the test ends. Where a peer has to act during a call, it runs on a
// thread that is joined before its listener goes away.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A file of its own in the temporary folder, removed with the fixture.
class TempFile {
 public:
  explicit TempFile(const std::string& name) {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    // The process id keeps test programs running at the same time apart. The folder from
    // GetTempPathA already ends in a backslash, so none is added.
    path_ = std::string(folder) + "palvex-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    // CREATE_ALWAYS empties a file left by an earlier run, so a test starts at length zero.
    const HANDLE h = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    // The handle must not stay open: the port wants the file for itself, and its open would fail
    // with a sharing violation.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // Windows does not delete a file that is held open without delete sharing. Declare the TempFile
  // before the port, so that the port is destroyed, and its handle closed, first.
  ~TempFile() { DeleteFileA(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::unique_ptr<DeviceFilePort> OpenFile(const std::string& path, PortError* error) {
  DeviceFileOptions options;
  options.path = path;
  return DeviceFilePort::Open(options, error);
}

TEST(WindowsDeviceFileTest, WritesAndReadsAFileThatEndsAsNothingMoreYet) {
  TempFile file("device");
  PortError error;
  auto port = OpenFile(file.Path(), &error);
  ASSERT_TRUE(port) << error.message;
  const uint8_t bytes[] = {0x1B, 0x40, 0x00};
  uint32_t written = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, port->Write(bytes, 3, &written, 500));
  EXPECT_EQ(3u, written);
  uint8_t buffer[16];
  // Starts at 99 so that the zero checked below can only come from Read itself.
  uint32_t count = 99;
  // At the end of the file nothing more has come yet: a time-out, not a loss.
  EXPECT_PORT_STATUS(PALVEX_PORT_TIMEOUT, port->Read(buffer, sizeof buffer, &count, 30));
  EXPECT_EQ(0u, count);
  // The time-out left the port usable; after a loss this call would report the loss instead.
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, port->PrepareSend());
}

TEST(WindowsDeviceFileTest, ASecondOpenIsToldTheLineIsInUse) {
  TempFile file("held");
  PortError error;
  auto first = OpenFile(file.Path(), &error);
  ASSERT_TRUE(first) << error.message;
  auto second = OpenFile(file.Path(), &error);
  EXPECT_FALSE(second);
  EXPECT_PORT_STATUS(PALVEX_PORT_UNAVAILABLE, error.status);
  EXPECT_EQ(ERROR_SHARING_VIOLATION, error.osError);
  EXPECT_TRUE(Has(error.message, "in use by another program")) << error.message;
  // Closing the first port is what frees the file; the open below repeats the refused one and must
  // now succeed.
  first.reset();
  EXPECT_TRUE(OpenFile(file.Path(), &error)) << "free again once closed: " << error.message;
}

TEST(WindowsDeviceFileTest, ADirectoryOrAMissingPathIsRefusedWithWords) {
  char folder[MAX_PATH] = {};
  GetTempPathA(sizeof folder, folder);
  PortError error;
  // The temporary folder exists, so this is a wrong kind of path and gives an invalid argument,
  // while the missing file below counts as unavailable.
  EXPECT_FALSE(OpenFile(folder, &error));
  EXPECT_PORT_STATUS(PALVEX_PORT_INVALID_ARGUMENT, error.status);
  EXPECT_TRUE(Has(error.message, "is a directory")) << error.message;
  EXPECT_FALSE(OpenFile(std::string(folder) + "palvex-no-such-file", &error));
  EXPECT_PORT_STATUS(PALVEX_PORT_UNAVAILABLE, error.status);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, error.osError);
  EXPECT_TRUE(Has(error.message, "cannot open ")) << error.message;
}

std::unique_ptr<SerialPort> OpenSerial(SerialOptions options, PortError* error) {
  return SerialPort::Open(options, error);
}

TEST(WindowsSerialTest, BadFramesAreRefusedBeforeAnythingOpens) {
  // Each entry spoils one field of otherwise good settings, so a refusal can be put down to that
  // field. The lambdas capture nothing, which lets them convert to plain function pointers.
  for (const auto& change : std::vector<void (*)(SerialOptions&)>{
           [](SerialOptions& o) { o.device.clear(); },
           [](SerialOptions& o) { o.dataBits = 9; },
           [](SerialOptions& o) { o.stopBits = 3; },
           [](SerialOptions& o) { o.baud = 0; },
       }) {
    SerialOptions options;
    // COM1 need not exist: the status expected is an invalid argument, not the unavailable port
    // that an attempt to open it could give.
    options.device = "COM1";
    change(options);
    PortError error;
    EXPECT_FALSE(OpenSerial(options, &error));
    EXPECT_PORT_STATUS(PALVEX_PORT_INVALID_ARGUMENT, error.status);
    EXPECT_TRUE(Has(error.message, "bad serial settings")) << error.message;
  }
}

TEST(WindowsSerialTest, AFileIsNoSerialLine) {
  TempFile file("not-a-line");
  SerialOptions options;
  // The file exists and can be opened, so the refusal must come from finding that it is not a
  // serial device.
  options.device = file.Path();
  PortError error;
  EXPECT_FALSE(OpenSerial(options, &error));
  EXPECT_PORT_STATUS(PALVEX_PORT_INVALID_ARGUMENT, error.status);
  EXPECT_TRUE(Has(error.message, "is no serial line")) << error.message;
}

TEST(WindowsSerialTest, AnAbsentComPortIsUnavailableAndNamedAsGiven) {
  // COM10 and above exist only in the device namespace; the port opens them there.
  for (const char* address : {"serial:COM219?baud=115200", "serial:\\\\.\\COM219"}) {
    std::string words;
    // Set to success beforehand, so the error code checked below must have been written by the
    // call.
    int32_t result = PALVEX_SUCCESS;
    EXPECT_FALSE(palvex::ports::OpenPort(address, &words, &result)) << address;
    EXPECT_RESULT(PALVEX_ERROR_PORT_UNAVAILABLE, result);
    EXPECT_TRUE(Has(words, "COM219")) << words;
  }
}

TEST(WindowsSerialTest, ListingThePortsGivesNamesAndNoError) {
  // The preset text shows that a listing without error clears the string. The loops may run zero
  // times, so a machine with no ports passes too.
  std::string error = "unset";
  for (const auto& port : palvex::ports::ListSerialPorts(&error)) {
    EXPECT_EQ(0u, port.device.rfind("COM", 0)) << port.device;
  }
  EXPECT_EQ("", error);
  for (const auto& device : palvex::ports::ListPrinterDevices()) {
    EXPECT_FALSE(device.path.empty());
  }
}

// A loopback listener of the test's own, in Winsock.
class Listener {
 public:
  Listener() {
    WSADATA data;
    // Winsock counts its startups, so each listener makes one of its own and balances it with the
    // cleanup in the destructor.
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port number stays zero, which makes the system choose a free one at bind; getsockname
    // below reads back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The system completes connections into this queue by itself, so a client can connect before
    // Accept is called.
    listen(socket_, 4);
    int size = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    // The socket has to be closed before the cleanup, which may end Winsock for the process.
    closesocket(socket_);
    WSACleanup();
  }
  uint16_t Port() const { return port_; }
  // Blocks until a client connects. The caller owns the socket returned and must close it.
  SOCKET Accept() { return accept(socket_, nullptr, nullptr); }
  std::string Address() const { return "tcp://127.0.0.1:" + std::to_string(port_); }

 private:
  SOCKET socket_;
  uint16_t port_ = 0;
};

TEST(WindowsTcpTest, NobodyListeningIsRefusedWithTheBusyOrNothingWords) {
  uint16_t free = 0;
  {
    // The inner scope closes the listener before the open below, leaving a port number that was
    // free a moment ago and on which nobody listens.
    Listener gone;
    free = gone.Port();
  }
  std::string words;
  int32_t result = PALVEX_SUCCESS;
  EXPECT_FALSE(palvex::ports::OpenPort("tcp://127.0.0.1:" + std::to_string(free), &words, &result));
  EXPECT_RESULT(PALVEX_ERROR_PORT_UNAVAILABLE, result);
  EXPECT_TRUE(Has(words, "nothing listens on that port")) << words;
  EXPECT_TRUE(Has(words, "(error 10061)")) << words;
}

TEST(WindowsTcpTest, AConnectionClosedAtOnceIsABusyPrinter) {
  Listener printer;
  // The connection itself succeeds and is closed without a byte sent, so OpenPort has to notice
  // the close before it returns a port.
  std::thread refuse([&printer] { closesocket(printer.Accept()); });
  std::string words;
  int32_t result = PALVEX_SUCCESS;
  EXPECT_FALSE(palvex::ports::OpenPort(printer.Address(), &words, &result));
  // The thread uses the listener by reference, so it must end before the listener is destroyed.
  refuse.join();
  EXPECT_RESULT(PALVEX_ERROR_PORT_UNAVAILABLE, result);
  EXPECT_TRUE(Has(words, "closed it at once: the printer is busy")) << words;
}

TEST(WindowsTcpTest, AnAnswerInPiecesIsJoinedAndThePeersCloseIsALoss) {
  Listener printer;
  std::thread peer([&printer] {
    const SOCKET s = printer.Accept();
    char request[8];
    // Waits for the request, so no part of the answer is sent before the port has written.
    recv(s, request, sizeof request, 0);
    // An unfinished frame does not end on the quiet gap (50 ms), however long the pause.
    send(s, "7ab", 3, 0);
    // The pause outlasts both the 50 ms gap and the 100 ms time-out of one Read, so the reader can
    // meet a time-out in the middle of the answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    send(s, "cd\0", 3, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    closesocket(s);
  });
  std::string words;
  auto port = palvex::ports::OpenPort(printer.Address() + "?connect=2000", &words);
  ASSERT_TRUE(port) << words;
  uint32_t written = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_OK,
                     port->Write(reinterpret_cast<const uint8_t*>("?"), 1, &written, 1000));
  std::string answer;
  uint32_t status = PALVEX_PORT_TIMEOUT;
  // Up to 50 reads of 100 ms bound the wait to about 5 s. Bytes are appended after a time-out too,
  // since a piece may arrive with that status: "7ab" and "cd" with its zero byte make six bytes.
  for (int i = 0; i < 50 && status == PALVEX_PORT_TIMEOUT; ++i) {
    uint8_t buffer[64];
    uint32_t count = 0;
    status = port->Read(buffer, sizeof buffer, &count, 100);
    answer.append(reinterpret_cast<char*>(buffer), count);
  }
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, status);
  // The explicit length keeps the closing zero byte in the comparison; a plain literal would stop
  // before it.
  EXPECT_EQ(std::string("7abcd\0", 6), answer);
  // Once the thread has ended the peer's socket is closed, so the read below meets the close and
  // not a pause.
  peer.join();
  uint8_t buffer[8];
  uint32_t count = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_DISCONNECTED, port->Read(buffer, sizeof buffer, &count, 500));
  EXPECT_PORT_STATUS(PALVEX_PORT_DISCONNECTED, port->PrepareSend());
}

TEST(WindowsTraceTest, LogsTheCallsOfAWindowsPort) {
  TempFile file("traced");
  PortError error;
  auto port = OpenFile(file.Path(), &error);
  ASSERT_TRUE(port) << error.message;
  std::ostringstream log;
  // No clock is given here, so the stamps are not predictable and the checks look only for parts
  // of the log.
  palvex::ports::TracePort trace(*port, log);
  uint32_t written = 0;
  const uint8_t bytes[] = {0x10, 0x04};
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, trace.Write(bytes, 2, &written, 500));
  EXPECT_TRUE(Has(log.str(), "Write 2 bytes -> 0x00000000 taken 2")) << log.str();
  EXPECT_TRUE(Has(log.str(), " 10 04")) << log.str();
  EXPECT_EQ("", trace.Failure());
}

TEST(WindowsPortOpenTest, TheCApiRunsASessionOnTheSimulatedPrinter) {
  IPort* port = nullptr;
  // Preset so that the empty string below proves that a successful open clears the buffer.
  char error[256] = "unset";
  ASSERT_RESULT(PALVEX_SUCCESS, palvex_port_open("sim", &port, error, sizeof error));
  EXPECT_STREQ("", error);
  IPalvex* engine = Initialize(port);
  EXPECT_RESULT(PALVEX_SUCCESS, Load(engine, 0));
  // The engine was set up on this port, so it is ended before the port is closed.
  Finalize(&engine);
  palvex_port_close(port);
  // The variable still holds the closed port's pointer, so the null checked below shows that a
  // failed open resets it.
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                palvex_port_open("tcp://", &port, error, sizeof error));
  EXPECT_EQ(nullptr, port);
}

}  // namespace
