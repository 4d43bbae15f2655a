// The connection caps alone, with client addresses that a loopback socket test cannot have.
#include "cli/serve/connection_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <list>

namespace palvex::serve {
namespace {

TEST(ConnectionGuard, CapsConnectionsInAllAndPerAddressAndTakesBackWhatEnds) {
  ConnectionGuard guard(4, 2);
  std::list<ConnectionGuard::Slot> held;
  for (const char* address : {"192.0.2.1", "192.0.2.1"}) held.push_back(*guard.Admit(address));
  EXPECT_FALSE(guard.Admit("192.0.2.1")) << "a third from one address";
  held.push_back(*guard.Admit("192.0.2.2"));
  held.push_back(*guard.Admit("2001:db8::1"));
  EXPECT_EQ(4u, guard.Open());
  EXPECT_FALSE(guard.Admit("192.0.2.3")) << "a fifth in all";
  held.erase(held.begin());  // one of 192.0.2.1's ends
  EXPECT_FALSE(guard.Admit("192.0.2.1") && guard.Admit("192.0.2.3"))
      << "one place free: one of the two";
  EXPECT_EQ(3u, guard.Open()) << "a refused or dropped slot holds no place";
  held.clear();
  EXPECT_EQ(0u, guard.Open());
}

}  // namespace
}  // namespace palvex::serve
