// The trace wrapper: every call with its time stamp, status and bytes both ways, and
// nothing changed of what passes through. Runs on a scripted port and a given clock.
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "palvex/ports/trace_port.h"
#include "support/fake_port.h"
#include "support/result_assert.h"

namespace {

// Drives a trace wrapper over a scripted inner port and checks both the text it logs and the
// results it hands back. A test queues statuses and bytes on the inner port, makes its calls
// through the wrapper, then compares the returned values with the log. Time comes from a plain
// counter that the tests move by hand, so stamps are exact. The member order matters: the wrapper
// is built last from the inner port and the stream, and is destroyed before them.
class TraceTest : public ::testing::Test {
 protected:
  std::shared_ptr<VirtualClock> clock = MakeVirtualClock();
  FakePort inner{clock};
  std::ostringstream out;
  // Starts away from zero although the first stamp expected is 0.000: the log shows time elapsed,
  // not the clock's own value.
  uint64_t nowUs = 5000000;  // the wrapper's clock, in microseconds
  palvex::ports::TracePort trace{inner, out, [this] { return nowUs; }};
};

TEST_F(TraceTest, EveryCallWithTimeStatusAndBytes) {
  // A time-out that still carries two bytes: the status and the bytes must both reach the caller
  // and the log.
  inner.QueueRead(ReadStep(PALVEX_PORT_TIMEOUT, {0x37, 0x5C}));
  inner.QueueStatus(FakePort::Slot::EndTransfer, PALVEX_PORT_STATE);
  uint8_t buffer[8] = {};
  uint32_t count = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, trace.BeginTransfer());
  nowUs += 51250;
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, trace.PrepareSend());
  const uint8_t reset[] = {0x1B, 0x40};
  uint32_t written = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, trace.Write(reset, 2, &written, 100));
  EXPECT_EQ(2u, written);
  // 51250 us and 1000000 us add up to 1051250 us, which the log shows as 1051.250 ms.
  nowUs += 1000000;
  EXPECT_PORT_STATUS(PALVEX_PORT_TIMEOUT, trace.Read(buffer, sizeof buffer, &count, 100));
  EXPECT_EQ(2u, count);
  EXPECT_EQ(0x37, buffer[0]);
  EXPECT_PORT_STATUS(PALVEX_PORT_STATE, trace.EndTransfer());
  EXPECT_EQ(
      "[     0.000] BeginTransfer -> 0x00000000\n"
      "[    51.250] PrepareSend -> 0x00000000\n"
      "[    51.250] Write 2 bytes -> 0x00000000 taken 2\n"
      "               0000  1B 40\n"
      "[  1051.250] Read 8 bytes -> 0x80000003 got 2\n"
      "               0000  37 5C\n"
      "[  1051.250] EndTransfer -> 0x80000004\n",
      out.str());
}

TEST_F(TraceTest, LongRunsComeThirtyTwoBytesToALineWithOffsets) {
  uint8_t bytes[40];
  // Each byte equals its own offset, so the dump can be checked by value: 1F (31) ends the first
  // line and 20 (32) opens the line at offset 0020.
  for (int i = 0; i < 40; ++i) bytes[i] = static_cast<uint8_t>(i);
  uint32_t written = 0;
  // The inner port takes 33 of the 40 bytes, so the last byte offered, 27 (39), appears in the
  // dump only if refused bytes are logged too.
  inner.QueueWrite(WriteStep(PALVEX_PORT_BUSY, 33));
  EXPECT_PORT_STATUS(PALVEX_PORT_BUSY, trace.Write(bytes, 40, &written, 100));
  EXPECT_EQ(33u, written);
  const std::string text = out.str();
  EXPECT_NE(std::string::npos, text.find("Write 40 bytes -> 0x80000007 taken 33\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\n               0000  00 01 02")) << text;
  EXPECT_NE(std::string::npos, text.find(" 1F\n               0020  20 21")) << text;
  EXPECT_NE(std::string::npos, text.find(" 27\n")) << "every byte offered is shown";
  EXPECT_EQ(33u, inner.Written().Size());
}

// A stream that takes no byte and leaves errno alone: a failure that is not the system's.
class RefusingBuffer : public std::streambuf {
 protected:
  // The base class sets up no buffer, so the first character written comes here, and eof turns the
  // stream bad.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(TraceTest, AStreamThatFailsIsReportedAndChangesNothingOfTheCalls) {
  EXPECT_EQ("", trace.Failure());
  RefusingBuffer refusing;
  std::ostream closed(&refusing);
  palvex::ports::TracePort broken{inner, closed, [this] { return nowUs; }};
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, broken.BeginTransfer());
  inner.QueueStatus(FakePort::Slot::EndTransfer, PALVEX_PORT_STATE);
  // A known value set before the call shows whether the wrapper's own work on the failed stream
  // leaks into errno.
  errno = EINTR;
  EXPECT_PORT_STATUS(PALVEX_PORT_STATE, broken.EndTransfer());
  EXPECT_EQ(EINTR, errno) << "the caller's errno is kept";
  EXPECT_EQ("the trace stopped at call 1 (BeginTransfer): the stream took no more",
            broken.Failure());
}

// A real file on a full device: the words carry the system's reason.
TEST_F(TraceTest, AFullDiskGivesTheSystemsReason) {
  // Opening this device succeeds and the error comes only when bytes reach it, so a reason right
  // after one short call needs the stream flushed by then.
  std::ofstream full("/dev/full");
  ASSERT_TRUE(full) << "no /dev/full";
  palvex::ports::TracePort traced{inner, full, [this] { return nowUs; }};
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, traced.PrepareSend());
  EXPECT_EQ("the trace stopped at call 1 (PrepareSend): No space left on device (errno " +
                std::to_string(ENOSPC) + ")",
            traced.Failure());
  const uint8_t reset[] = {0x1B, 0x40};
  uint32_t written = 0;
  EXPECT_PORT_STATUS(PALVEX_PORT_OK, traced.Write(reset, 2, &written, 100));
  EXPECT_EQ(2u, written);
  EXPECT_NE(std::string::npos, traced.Failure().find("call 1 (PrepareSend)")) << "the first";
}

}  // namespace
