// The port object's binary layout: a port built on the public C table (PalvexPortVtbl),
// object pointer first, slots 0 to 5 in order, as a C host would provide it, and driven by
// the link through its IPort calls.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/engine_base.h"
#include "link_fixture.h"
#include "palvex/port.h"
#include "support/result_assert.h"

#if defined(_WIN32) && !defined(_WIN64)
// As a C host declares its members; g++ applies the attribute to these free functions but
// warns that they are no class members.
#pragma GCC diagnostic ignored "-Wattributes"
#endif

extern "C" {

// A port as a C host builds it: the table pointer first, then the host's own state.
struct CHostPort {
  const PalvexPortVtbl* vtbl;
  uint32_t calls[6];     // per slot
  uint32_t lastSize[3];  // slot 1 and 2: the size or count given
  uint32_t lastTimeout[3];
  uint32_t countOnEntry[3];
  uint8_t written[16];
  uint32_t writtenCount;
  uint32_t endStatus;
};

static CHostPort* Host(IPort* self) { return reinterpret_cast<CHostPort*>(self); }

static const uint8_t kAnswer[] = {0x37, 0x5C, 0x30, 0x00};

static void* PALVEX_THISCALL HostDeletingDestructor(IPort* self, uint32_t) {
  Host(self)->calls[0]++;
  return self;
}

static PalvexPortStatus PALVEX_THISCALL HostRead(IPort* port, uint8_t* buffer, uint32_t size,
                                                 uint32_t* count, uint32_t timeoutMs) {
  CHostPort* self = Host(port);
  self->calls[1]++;
  self->lastSize[1] = size;
  self->lastTimeout[1] = timeoutMs;
  self->countOnEntry[1] = *count;
  std::memcpy(buffer, kAnswer, sizeof kAnswer);
  *count = sizeof kAnswer;
  return 0;
}

static PalvexPortStatus PALVEX_THISCALL HostWrite(IPort* port, const uint8_t* bytes, uint32_t count,
                                                  uint32_t* written, uint32_t timeoutMs) {
  CHostPort* self = Host(port);
  self->calls[2]++;
  self->lastSize[2] = count;
  self->lastTimeout[2] = timeoutMs;
  self->countOnEntry[2] = *written;
  for (uint32_t i = 0; i < count && self->writtenCount < sizeof self->written; ++i) {
    self->written[self->writtenCount++] = bytes[i];
  }
  *written = count;
  return 0;
}

static PalvexPortStatus PALVEX_THISCALL HostPrepareSend(IPort* self) {
  Host(self)->calls[3]++;
  return PALVEX_PORT_OK;
}
static PalvexPortStatus PALVEX_THISCALL HostBeginTransfer(IPort* self) {
  Host(self)->calls[4]++;
  return PALVEX_PORT_STATE;
}
static PalvexPortStatus PALVEX_THISCALL HostEndTransfer(IPort* self) {
  Host(self)->calls[5]++;
  return Host(self)->endStatus;
}

}  // extern "C"

namespace {

// The table as a host would lay it out: slot 0 first, no type information in front of it
// (sanitized builds leave out the dynamic-type check for that reason).
const PalvexPortVtbl kHostTable = {HostDeletingDestructor, HostRead,          HostWrite,
                                   HostPrepareSend,        HostBeginTransfer, HostEndTransfer};

IPort* AsPort(CHostPort* port) { return reinterpret_cast<IPort*>(port); }

TEST(PortAbi, LinkReachesEachSlotOfAPlainTable) {
  CHostPort host{};
  host.vtbl = &kHostTable;
  host.endStatus = PALVEX_PORT_ABORTED;
  auto clock = MakeVirtualClock();
  CEngineBase link(AsPort(&host), clock);
  EXPECT_EQ(AsPort(&host), link.GetPort());

  StubCommand command({0x10, 0x14, 0x06});
  ScriptedParser parser({1});
  ASSERT_RESULT(PALVEX_SUCCESS, link.Transact(&command, &parser, 1000));

  EXPECT_EQ(1u, host.calls[3]);  // PrepareSend
  EXPECT_EQ(1u, host.calls[2]);  // Write
  EXPECT_EQ(3u, host.lastSize[2]);
  EXPECT_EQ(100u, host.lastTimeout[2]);
  EXPECT_EQ(0u, host.countOnEntry[2]);
  EXPECT_EQ(3u, host.writtenCount);
  EXPECT_EQ(0, std::memcmp(host.written, "\x10\x14\x06", 3));

  EXPECT_EQ(1u, host.calls[1]);  // Read
  EXPECT_EQ(65791u, host.lastSize[1]);
  EXPECT_EQ(100u, host.lastTimeout[1]);
  EXPECT_EQ(0u, host.countOnEntry[1]);
  ASSERT_EQ(1u, parser.seen.size());
  EXPECT_TRUE(parser.seen[0] == ByteBuffer(kAnswer, sizeof kAnswer));

  EXPECT_RESULT(-71, link.CloseTransfer());  // EndTransfer's status, mapped
  EXPECT_EQ(1u, host.calls[5]);

  // BeginTransfer is the engine's to call (when loading); its slot is pinned here.
  EXPECT_PORT_STATUS(PALVEX_PORT_STATE, AsPort(&host)->BeginTransfer());
  EXPECT_EQ(1u, host.calls[4]);

  EXPECT_EQ(0u, host.calls[0]);  // the host's destructor is never called
}

}  // namespace
