// The session table: bounded, and a flood of new sessions never pushes out one in use.
#include "cli/serve/session_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace palvex::serve {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// The table reads the time through a lambda over `now`, so a test ages sessions by adding to `now`
// and never sleeps. The lambda holds `this`, so a rig has to stay where it was built.
struct TableRig {
  explicit TableRig(SessionLimits limits) : table(limits, [this] { return now; }) {}

  // A refused creation is recorded as a failure and gives an empty Session, so the test goes on
  // without reading an empty optional.
  Session Made(const std::string& address = "127.0.0.1") {
    auto session = table.Create(address);
    EXPECT_TRUE(session.has_value()) << "no session for " << address;
    return session.value_or(Session{});
  }
  bool Held(const Session& session) const { return table.Find(session.id, nullptr); }

  // Declared before `table`, so it is already set if the table asks for the time while being
  // built.
  std::chrono::steady_clock::time_point now{};
  SessionTable table;
};

// Both creation limits are far above what these tests create, so that only the capacity decides
// who stays.
SessionLimits Capacity(size_t capacity) {
  SessionLimits limits;
  limits.capacity = capacity;
  limits.perAddress = 1000;
  limits.total = 1000;
  return limits;
}

TEST(SessionTable, AFloodOfNewSessionsKeepsTheOneInUse) {
  TableRig rig(Capacity(4));
  const Session page = rig.Made();
  EXPECT_TRUE(rig.table.Use(page.id, page.csrfToken));
  const Session firstOther = rig.Made("10.0.0.9");
  Session lastOther;
  // With `page` and `firstOther` this makes 72 sessions for 4 places, and only `page` was ever
  // used.
  for (int i = 0; i < 70; ++i) lastOther = rig.Made("10.0.0." + std::to_string(i % 50));
  EXPECT_TRUE(rig.table.Use(page.id, page.csrfToken)) << "the page's session was pushed out";
  EXPECT_FALSE(rig.Held(firstOther)) << "the oldest never used goes first";
  EXPECT_TRUE(rig.Held(lastOther));
}

TEST(SessionTable, AWrongTokenIsNoUse) {
  TableRig rig(Capacity(2));
  const Session session = rig.Made();
  const Session other = rig.Made();
  EXPECT_FALSE(rig.table.Use(session.id, other.csrfToken));
  EXPECT_FALSE(rig.table.Use(session.id, ""));
  EXPECT_FALSE(rig.table.Use("", ""));
  // The table is full, so this creation pushes one out. Had a refused call counted as use,
  // `session` would stay and `other` would go.
  rig.Made();
  EXPECT_FALSE(rig.Held(session)) << "a refused call counted as the session's use";
}

TEST(SessionTable, WhenAllAreInUseOnlyOneIdlePastTheBoundMakesRoom) {
  SessionLimits limits = Capacity(2);
  limits.idleBound = minutes(15);
  TableRig rig(limits);
  const Session older = rig.Made();
  const Session newer = rig.Made();
  EXPECT_TRUE(rig.table.Use(older.id, older.csrfToken));
  rig.now += minutes(1);
  EXPECT_TRUE(rig.table.Use(newer.id, newer.csrfToken));
  EXPECT_FALSE(rig.table.Create("127.0.0.1").has_value());
  rig.now += minutes(14) - seconds(1);  // `older` idle 15 min less 1 s
  EXPECT_FALSE(rig.table.Create("127.0.0.1").has_value());
  // `older` is now idle for exactly 15 minutes, which is enough, while `newer` is at 14.
  rig.now += seconds(1);
  const Session fresh = rig.Made();
  EXPECT_FALSE(rig.Held(older)) << "the least recently used goes";
  EXPECT_TRUE(rig.Held(newer));
  EXPECT_TRUE(rig.Held(fresh));
}

TEST(SessionTable, NewSessionsAreLimitedPerAddressAndInAllWithinTheWindow) {
  SessionLimits limits = Capacity(100);
  limits.perAddress = 2;
  limits.total = 3;
  limits.window = minutes(1);
  TableRig rig(limits);
  rig.Made("a");
  rig.Made("a");
  EXPECT_FALSE(rig.table.Create("a").has_value());
  rig.Made("b");
  EXPECT_FALSE(rig.table.Create("c").has_value()) << "the limit in all";
  rig.now += seconds(59);
  EXPECT_FALSE(rig.table.Create("a").has_value());
  // At exactly 60 s the creations made at the start no longer count.
  rig.now += seconds(1);
  rig.Made("a");
}

TEST(SessionTable, SessionsAreRandomAndFoundByTheirIdOnly) {
  TableRig rig(Capacity(4));
  const Session one = rig.Made();
  const Session two = rig.Made();
  EXPECT_NE(one.id, two.id);
  EXPECT_NE(one.id, one.csrfToken);
  EXPECT_EQ(64u, one.id.size());
  std::string token;
  EXPECT_TRUE(rig.table.Find(two.id, &token));
  EXPECT_EQ(two.csrfToken, token);
  EXPECT_FALSE(rig.table.Find(two.csrfToken, nullptr));
  // The whole id has to match, not just its beginning.
  EXPECT_FALSE(rig.table.Find(two.id + ";x", nullptr));
}

}  // namespace
}  // namespace palvex::serve
