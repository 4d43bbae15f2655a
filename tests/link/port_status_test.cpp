// Port statuses to result codes: the mapping itself, and the link passing on the mapped
// status of each port operation that can end an exchange.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "link/engine_base.h"
#include "link/port_status.h"
#include "link_fixture.h"
#include "support/result_assert.h"
#include "support/row_name.h"

namespace {

using Slot = FakePort::Slot;

// One row pairs a raw port status with the link's result code; the table of rows feeds both the
// direct mapping test and the loops that go through a link.
struct StatusCase {
  uint32_t status;
  int32_t code;
};
// Googletest finds this overload by argument type, so a failing row is printed as its status in
// hex and not as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << HexName(c.status); }

// Only the exact value 0 maps to success: 0x00000001 has no error bit, yet gives -9999 like every
// other value here outside 0x80000000 to 0x8000000D. Several statuses share a code, for example
// 0x80000005 to 0x8000000A all give -50, so a code cannot be turned back into its status.
const StatusCase kStatuses[] = {
    {0x00000000u, 1},     {0x80000000u, -9999}, {0x80000001u, -60},   {0x80000002u, -60},
    {0x80000003u, -64},   {0x80000004u, -45},   {0x80000005u, -50},   {0x80000006u, -50},
    {0x80000007u, -50},   {0x80000008u, -50},   {0x80000009u, -50},   {0x8000000Au, -50},
    {0x8000000Bu, -71},   {0x8000000Cu, -5000}, {0x8000000Du, -6000}, {0x8000000Eu, -9999},
    {0x00000001u, -9999}, {0x7FFFFFFFu, -9999}, {0x8000FFFFu, -9999}, {0xFFFFFFFFu, -9999},
};

class PortStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(PortStatusTest, MapsToItsResultCode) {
  EXPECT_RESULT(GetParam().code, MapPortStatus(GetParam().status));
}

// The status becomes the test name, and googletest refuses duplicate names, so each status may
// stand in the table only once.
INSTANTIATE_TEST_SUITE_P(AllStatuses, PortStatusTest, ::testing::ValuesIn(kStatuses),
                         [](const auto& info) { return HexName(info.param.status); });

// Each case on a fresh link and port.
TEST(PortStatusThroughTheLink, PrepareSendFailureEndsTheSendMapped) {
  for (const StatusCase& c : kStatuses) {
    if (c.status == PALVEX_PORT_OK) continue;
    SCOPED_TRACE(PortStatusWithName(c.status));
    LinkRig x;
    x.port.QueueStatus(Slot::PrepareSend, c.status);
    EXPECT_RESULT(c.code, x.link.SendBytes(ByteBuffer{1}, 1000));
    // A failed preparation must stop the send before a single byte reaches the port.
    EXPECT_EQ(0u, x.port.CountOf(Slot::Write));
  }
}

TEST(PortStatusThroughTheLink, EndTransferStatusIsPassedOnMapped) {
  // Status 0 stays in this loop: closing makes just one port call, so its mapped 1 is also the
  // final result.
  for (const StatusCase& c : kStatuses) {
    SCOPED_TRACE(PortStatusWithName(c.status));
    LinkRig x;
    x.port.QueueStatus(Slot::EndTransfer, c.status);
    EXPECT_RESULT(c.code, x.link.CloseTransfer());
    // One call even for 0x80000007 and 0x80000003, which a Write or a Read would retry.
    EXPECT_EQ(1u, x.port.CountOf(Slot::EndTransfer));
  }
}

TEST(PortStatusThroughTheLink, ReadStatusOutsideTheRetriedOnesEndsTheReceiveMapped) {
  for (const StatusCase& c : kStatuses) {
    // 0 completes a receive; 0x80000003 and 0x8000000D are retried (receive tests).
    if (c.status == PALVEX_PORT_OK || c.status == PALVEX_PORT_TIMEOUT ||
        c.status == PALVEX_PORT_NO_DATA) {
      continue;
    }
    SCOPED_TRACE(PortStatusWithName(c.status));
    LinkRig x;
    // The failing Read also carries a byte, which must not turn the result into a success.
    x.port.QueueRead({c.status, {1}});
    EXPECT_RESULT(c.code, x.link.ReceiveBytes(1000));
    EXPECT_EQ(1u, x.port.CountOf(Slot::Read));
  }
}

TEST(PortStatusThroughTheLink, WriteStatusOutsideTheRetriedOnesEndsTheSendMapped) {
  for (const StatusCase& c : kStatuses) {
    // 0 takes bytes; 0x80000007 and 0x8000000B have their own rules (send tests).
    if (c.status == PALVEX_PORT_OK || c.status == PALVEX_PORT_BUSY ||
        c.status == PALVEX_PORT_ABORTED) {
      continue;
    }
    SCOPED_TRACE(PortStatusWithName(c.status));
    LinkRig x;
    // The count of 0 leaves both bytes unsent, so the result can come only from the status.
    // 0x80000003, retried when reading, ends a send at once with -64.
    x.port.QueueWrite({c.status, 0});
    EXPECT_RESULT(c.code, x.link.SendBytes(ByteBuffer{1, 2}, 1000));
    EXPECT_EQ(1u, x.port.CountOf(Slot::Write));
  }
}

}  // namespace
