// The serial line and device-file ports against the simulated printer through a
// pseudo-terminal pair (the printer on the master side), a FIFO and a plain file, and
// their failures: a device that hangs up, one that is not there, bad line settings.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "palvex/ports/port_open.h"
#include "ports/port_session.h"
#include "sim/net/sim_server.h"
#include "support/result_assert.h"

namespace {

using namespace port_tests;
using palvex::sim::SimServer;

// A pseudo-terminal pair, raw or in the system's default (cooked: echo, line editing,
// CR/LF translation) mode. The slave stays open here as well, so that the master does not
// report a hang-up between the ports' opens and closes.
class PtyPair {
 public:
  explicit PtyPair(bool raw = true) {
    termios settings{};
    cfmakeraw(&settings);
    char name[128];
    if (openpty(&master, &slave, name, raw ? &settings : nullptr, nullptr) == 0) {
      slaveName = name;
    }
  }
  ~PtyPair() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  /// Hands the master side to a server, which closes it.
  int TakeMaster() {
    const int fd = master;
    master = -1;
    return fd;
  }
  void CloseMaster() {
    close(master);
    master = -1;
  }

  int master = -1;
  int slave = -1;
  std::string slaveName;
};

palvex::ports::PortPtr Open(const std::string& uri) {
  std::string error;
  palvex::ports::PortPtr port = palvex::ports::OpenPort(uri, &error);
  EXPECT_TRUE(port) << uri << ": " << error;
  return port;
}

struct LineCase {
  std::string name;
  std::string prefix;   // "serial:" or "file:"
  std::string options;  // appended to the device name
  bool rawPty;          // a serial port must make a cooked line raw itself
};

class PtyLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(PtyLineTest, LoadAndARawBlockThroughThePseudoTerminal) {
  PtyPair pty(GetParam().rawPty);
  ASSERT_FALSE(pty.slaveName.empty());
  std::string error;
  auto printer = SimServer::ServeStream(pty.TakeMaster(), {}, &error);
  ASSERT_TRUE(printer) << error;
  auto port = Open(GetParam().prefix + pty.slaveName + GetParam().options);
  ASSERT_TRUE(port);
  Engine engine(port.get());
  ASSERT_RESULT(PALVEX_SUCCESS, Load(*engine, 0));
  EXPECT_EQ("SIM-80", engine.Value("Printer/Model"));
  // Every byte value, 0x00 and the terminal's control characters included: nothing may
  // be translated on the way.
  Bytes block(3000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
  ASSERT_RESULT(PALVEX_SUCCESS, SetBlockData(*engine, "A", 1, "B", 1, block.data(),
                                             static_cast<uint32_t>(block.size()), 0));
  Bytes back(block.size());
  uint32_t length = 0;
  ASSERT_RESULT(PALVEX_SUCCESS, GetBlockData(*engine, "A", 1, "B", 1, back.data(),
                                             static_cast<uint32_t>(back.size()), &length, 1));
  EXPECT_EQ(block, back);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PtyLineTest,
    ::testing::Values(LineCase{"Serial", "serial:", "?baud=115200&parity=none&stop=1&flow=none",
                               false},
                      LineCase{"SerialEvenParityTwoStopBits",
                               "serial:", "?baud=9600&data=8&parity=even&stop=2", false},
                      LineCase{"DeviceFile", "file:", "", true}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(DeviceFileTest, DeviceThatHangsUpIsReportedGone) {
  PtyPair pty;
  ASSERT_FALSE(pty.slaveName.empty());
  auto port = Open("file:" + pty.slaveName);
  ASSERT_TRUE(port);
  pty.CloseMaster();  // the far end of the line goes away
  uint8_t buffer[16];
  uint32_t count = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_DISCONNECTED, port->Read(buffer, sizeof buffer, &count, 100));
  EXPECT_PORT_STATUS(PALVEX_PORT_DISCONNECTED, port->PrepareSend());
}

TEST(DeviceFileTest, WriteToAFullLineReportsProgressThenBusy) {
  // Nobody reads the master side: the terminal's buffer fills.
  PtyPair pty;
  ASSERT_FALSE(pty.slaveName.empty());
  auto port = Open("file:" + pty.slaveName);
  ASSERT_TRUE(port);
  const Bytes bytes(1 << 20, 0x55);
  uint32_t written = 0;
  // Part taken: success with its count, so the engine sends the rest and keeps its time.
  EXPECT_PORT_STATUS(PALVEX_PORT_OK,
                     port->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written, 100));
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, bytes.size());
  // Nothing taken: busy.
  EXPECT_PORT_STATUS(PALVEX_PORT_BUSY,
                     port->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written, 100));
  EXPECT_EQ(0u, written);
}

TEST(DeviceFileTest, FifoAnswerIsReadAndComplete) {
  char dir[] = "/tmp/palvex-fifo-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string fifo = std::string(dir) + "/printer";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  auto port = Open("file:" + fifo);
  ASSERT_TRUE(port);
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const uint8_t answer[] = {0x3F, 0x20, 0x30, 0x00};
  ASSERT_EQ(4, write(writer, answer, sizeof answer));
  uint8_t buffer[16];
  uint32_t count = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, port->Read(buffer, sizeof buffer, &count, 100));
  EXPECT_EQ(4u, count);
  close(writer);
  port.reset();
  unlink(fifo.c_str());
  rmdir(dir);
}

TEST(DeviceFileTest, EndOfAPlainFileIsNothingMoreYetNotALoss) {
  char path[] = "/tmp/palvex-file-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const uint8_t answer[] = {0x37, 0x5C, 0x30, 0x00};
  ASSERT_EQ(4, write(fd, answer, sizeof answer));
  close(fd);
  auto port = Open(std::string("file:") + path);
  ASSERT_TRUE(port);
  uint8_t buffer[16];
  uint32_t count = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, port->Read(buffer, sizeof buffer, &count, 100));
  EXPECT_EQ(4u, count);
  EXPECT_PORT_STATUS(PALVEX_PORT_TIMEOUT, port->Read(buffer, sizeof buffer, &count, 100));
  EXPECT_EQ(0u, count);
  port.reset();
  unlink(path);
}

struct OpenFailure {
  std::string name;
  std::string uri;
  int32_t result;
  std::string words;  // part of the error text
};

// "@" in an address stands for a fresh folder that holds a regular file "plain".
class OpenFailureTest : public ::testing::TestWithParam<OpenFailure> {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, mkdtemp(folder));
    plain = std::string(folder) + "/plain";
    const int fd = open(plain.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  void TearDown() override {
    unlink(plain.c_str());
    rmdir(folder);
  }

  char folder[32] = "/tmp/palvex-open-XXXXXX";
  std::string plain;
};

TEST_P(OpenFailureTest, RefusedWithResultAndWords) {
  const OpenFailure& c = GetParam();
  std::string uri = c.uri;
  if (const size_t at = uri.find('@'); at != std::string::npos) uri.replace(at, 1, folder);
  IPort* port = nullptr;
  char error[256];
  EXPECT_RESULT(c.result, palvex_port_open(uri.c_str(), &port, error, sizeof error));
  EXPECT_EQ(nullptr, port);
  EXPECT_NE(std::string::npos, std::string(error).find(c.words)) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, OpenFailureTest,
    ::testing::Values(OpenFailure{"FileMissing", "file:/nonexistent/lp0",
                                  PALVEX_ERROR_PORT_UNAVAILABLE, "No such file"},
                      OpenFailure{"SerialMissing", "serial:/dev/ttyNOSUCH9",
                                  PALVEX_ERROR_PORT_UNAVAILABLE, "No such file"},
                      OpenFailure{"SerialNotATerminal", "serial:/dev/null",
                                  PALVEX_ERROR_INVALID_ARGUMENT,
                                  "/dev/null is a character device but no terminal, not a serial"},
                      OpenFailure{"SerialDirectory", "serial:@", PALVEX_ERROR_INVALID_ARGUMENT,
                                  "is a directory, not a serial line"},
                      OpenFailure{"SerialRegularFile", "serial:@/plain",
                                  PALVEX_ERROR_INVALID_ARGUMENT,
                                  "plain is a regular file, not a serial line"},
                      OpenFailure{"FileDirectory", "file:@", PALVEX_ERROR_INVALID_ARGUMENT,
                                  "is a directory, not a device file"},
                      OpenFailure{"SerialOddSpeed", "serial:/dev/null?baud=12345",
                                  PALVEX_ERROR_INVALID_ARGUMENT, "speed"}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

}  // namespace

namespace {

// Two opens of one line: the second is refused in words that name this process as the
// holder; once the first is closed, the line opens again.
struct ExclusiveCase {
  std::string name;
  std::string prefix;  // "serial:" on a pseudo-terminal, "file:" on a plain temporary file
};

class ExclusiveOpenTest : public ::testing::TestWithParam<ExclusiveCase> {
 protected:
  void SetUp() override {
    if (GetParam().prefix == "serial:") {
      ASSERT_FALSE(pty.slaveName.empty());
      path = pty.slaveName;
    } else {
      ASSERT_NE(-1, mkstemp(file));
      path = file;
    }
  }
  void TearDown() override {
    if (GetParam().prefix == "file:") unlink(file);
  }

  PtyPair pty;
  char file[32] = "/tmp/palvex-line-XXXXXX";
  std::string path;
};

TEST_P(ExclusiveOpenTest, SecondOpenIsToldTheLineIsInUseByWhom) {
  const std::string uri = GetParam().prefix + path;
  {
    palvex::ports::PortPtr first = Open(uri);
    ASSERT_TRUE(first);
    std::string error;
    int32_t result = PALVEX_SUCCESS;
    palvex::ports::PortPtr second = palvex::ports::OpenPort(uri, &error, &result);
    EXPECT_FALSE(second) << "two opens of " << uri << " would interleave their bytes";
    EXPECT_RESULT(PALVEX_ERROR_PORT_UNAVAILABLE, result);
    EXPECT_NE(std::string::npos, error.find(path + " is in use by another program")) << error;
    EXPECT_NE(std::string::npos, error.find("process " + std::to_string(getpid()))) << error;
  }
  EXPECT_TRUE(Open(uri)) << "closing the port frees the line";
}

INSTANTIATE_TEST_SUITE_P(Lines, ExclusiveOpenTest,
                         ::testing::Values(ExclusiveCase{"SerialPty", "serial:"},
                                           ExclusiveCase{"PlainFile", "file:"}),
                         [](const ::testing::TestParamInfo<ExclusiveCase>& info) {
                           return info.param.name;
                         });

}  // namespace
