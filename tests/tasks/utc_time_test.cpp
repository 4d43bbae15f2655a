// The time of day in a backup: civil dates across leap days and centuries.
#include "tasks/utc_time.h"

#include <gtest/gtest.h>

namespace palvex::tasks {
namespace {

TEST(UtcText, GivesTheCivilDateAndTime) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  for (const Case& c :
       {Case{0, "1970-01-01T00:00:00Z"}, Case{951782400, "2000-02-29T00:00:00Z"},
        Case{1798263963, "2026-12-26T05:46:03Z"}, Case{4107542399, "2100-02-28T23:59:59Z"},
        Case{4107542400, "2100-03-01T00:00:00Z"}, Case{-1, "1969-12-31T23:59:59Z"}}) {
    EXPECT_EQ(c.text,
              UtcText(std::chrono::system_clock::time_point(std::chrono::seconds(c.seconds))))
        << c.seconds;
  }
}

}  // namespace
}  // namespace palvex::tasks
