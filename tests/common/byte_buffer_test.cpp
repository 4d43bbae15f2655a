/*
 * Checks what a growable byte buffer holds after it is appended to, resized, cleared or given more
 * room. Contents are compared as whole vectors, so a wrong length fails as well as a wrong byte.
 */
#include "common/byte_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteBufferTest, AppendsBytesRunsBuffersAndText) {
  ByteBuffer buffer{0x1D, 0x28};
  const uint8_t run[] = {0x49, 0x02};
  buffer.Append(run, sizeof run);
  // A run of length zero must add nothing.
  buffer.Append(run, 0);
  buffer.Append(ByteBuffer{0x00});
  buffer.Append(std::string("1"));
  buffer.Append(uint8_t{0xFF});
  EXPECT_EQ((Bytes{0x1D, 0x28, 0x49, 0x02, 0x00, 0x31, 0xFF}), buffer.Bytes());
}

TEST(ByteBufferTest, AppendsItsOwnBytesAcrossAGrowth) {
  ByteBuffer buffer{1, 2, 3};
  // Source and target are the same storage here. If the append has to grow it, the source bytes
  // must still be copied correctly although the old storage is given up.
  buffer.Append(buffer);
  buffer.Append(buffer.Data() + 1, 2);
  EXPECT_EQ((Bytes{1, 2, 3, 1, 2, 3, 2, 3}), buffer.Bytes());
}

TEST(ByteBufferTest, ResizeFillsWithZeroAndClearEmpties) {
  ByteBuffer buffer{7};
  buffer.Resize(3);
  EXPECT_EQ((Bytes{7, 0, 0}), buffer.Bytes());
  // Growing again over bytes that a cut gave up (still in the storage) gives zeros too.
  buffer[1] = 8;
  buffer[2] = 9;
  buffer.Resize(1);
  buffer.Resize(3);
  EXPECT_EQ((Bytes{7, 0, 0}), buffer.Bytes());
  buffer.Clear();
  buffer.Resize(2);
  EXPECT_EQ((Bytes{0, 0}), buffer.Bytes());
  buffer.Clear();
  EXPECT_TRUE(buffer.Empty());
  EXPECT_EQ("", buffer.ToString());
}

TEST(ByteBufferTest, TryReserveGrowsOnceToExactlyTheSizeAndKeepsTheBytes) {
  ByteBuffer buffer{1, 2, 3};
  ASSERT_TRUE(buffer.TryReserve(1000));
  EXPECT_EQ(1000u, buffer.Capacity());
  EXPECT_EQ((Bytes{1, 2, 3}), buffer.Bytes());
  ASSERT_TRUE(buffer.TryReserve(10));  // less than it holds: nothing changes
  EXPECT_EQ(1000u, buffer.Capacity());
  // The address is taken after the reserve: resizing within the reserved room must not move the
  // bytes.
  const uint8_t* storage = buffer.Data();
  buffer.Resize(1000);
  EXPECT_EQ(storage, buffer.Data());
  EXPECT_EQ(0, buffer[999]);
}

}  // namespace
