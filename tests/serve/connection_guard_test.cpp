// The connection caps alone, with client addresses that a loopback socket test cannot have.
#include "cli/serve/connection_guard.h"

#include <gtest/gtest.h>

#include <optional>

namespace palvex::serve {
namespace {

TEST(ConnectionGuard, ANewcomerTakesTheOldestWaitingPlaceOrIsRefused) {
  ConnectionGuard guard(4, 2);
  std::optional<ConnectionGuard::Slot> a1 = guard.Admit("192.0.2.1");
  std::optional<ConnectionGuard::Slot> a2 = guard.Admit("192.0.2.1");
  ASSERT_TRUE(a1 && a2);
  a1->SetWaiting(false);
  a2->SetWaiting(false);
  EXPECT_FALSE(guard.Admit("192.0.2.1")) << "the address is full and no one of it waits";

  a2->SetWaiting(true);
  std::optional<ConnectionGuard::Slot> a3 = guard.Admit("192.0.2.1");
  ASSERT_TRUE(a3);
  EXPECT_TRUE(a2->Evicted());
  EXPECT_FALSE(a1->Evicted()) << "a connection working on a request stays";
  EXPECT_EQ(3u, guard.Open()) << "one told to end holds its place until it ends";
  a3->SetWaiting(false);

  // In all: 192.0.2.1 has 2, with two more the server is full; 2001:db8::1 waits longest.
  std::optional<ConnectionGuard::Slot> b = guard.Admit("2001:db8::1");
  std::optional<ConnectionGuard::Slot> c = guard.Admit("192.0.2.3");
  ASSERT_TRUE(b && c);
  c->SetWaiting(false);
  std::optional<ConnectionGuard::Slot> d = guard.Admit("192.0.2.4");
  ASSERT_TRUE(d);
  EXPECT_TRUE(b->Evicted()) << "the oldest waiting one, of any address, when all are full";
  d->SetWaiting(false);
  EXPECT_FALSE(guard.Admit("192.0.2.5")) << "full, and no one waits";

  a2.reset();
  b.reset();
  EXPECT_EQ(4u, guard.Open());
  a1.reset();
  EXPECT_TRUE(guard.Admit("192.0.2.5")) << "a place given back";
}

}  // namespace
}  // namespace palvex::serve
