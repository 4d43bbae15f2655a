// palvex watch on a scripted sequence of looks, on virtual time: a line at the start and at
// each change of state or reachability, none for a look like the one before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/status/change_watch.h"
#include "support/virtual_clock.h"

namespace palvex::status {
namespace {

using tasks::Readiness;

Reading Look(bool reachable, Readiness readiness) {
  Reading reading;
  reading.port = "tcp://192.0.2.7";
  reading.reachable = reachable;
  reading.readiness = readiness;
  if (readiness == Readiness::Unknown) {
    reading.result = reachable ? PALVEX_ERROR_TIMEOUT : PALVEX_ERROR_PORT_UNAVAILABLE;
    reading.why = reachable ? "no answer" : "cannot connect";
  }
  return reading;
}

// Plays `looks` in order, one every interval of virtual time, and ends after the last.
struct ScriptedWatch {
  explicit ScriptedWatch(std::vector<Reading> looks) : looks(std::move(looks)) {}

  std::vector<std::string> Run(uint32_t intervalMs, bool json = false) {
    WatchHooks hooks;
    hooks.read = [this] {
      ++done;
      return looks[done - 1];
    };
    hooks.wait = [this](uint32_t ms) {
      if (done == looks.size()) return false;
      clock->SleepMs(ms);
      return true;
    };
    hooks.time = [this] { return "t+" + std::to_string(clock->Elapsed()); };
    hooks.print = [this](const std::string& line) { lines.push_back(line); };
    RunWatch(intervalMs, json, hooks);
    return lines;
  }

  std::vector<Reading> looks;
  size_t done = 0;
  std::shared_ptr<VirtualClock> clock = MakeVirtualClock();
  std::vector<std::string> lines;
};

TEST(ChangeWatch, PrintsTheStartAndExactlyTheChanges) {
  ScriptedWatch watch({Look(true, Readiness::Ready), Look(true, Readiness::Ready),
                       Look(true, Readiness::PaperNearEnd), Look(true, Readiness::PaperNearEnd),
                       Look(true, Readiness::PaperOut), Look(false, Readiness::Unknown),
                       Look(false, Readiness::Unknown), Look(true, Readiness::Unknown),
                       Look(true, Readiness::Ready), Look(true, Readiness::Ready)});
  const std::vector<std::string> expected{
      "t+0 tcp://192.0.2.7 ready",
      "t+4000 tcp://192.0.2.7 paper near end",
      "t+8000 tcp://192.0.2.7 paper out",
      "t+10000 tcp://192.0.2.7 unknown (unreachable): cannot connect",
      "t+14000 tcp://192.0.2.7 unknown: no answer",
      "t+16000 tcp://192.0.2.7 ready",
  };
  EXPECT_EQ(expected, watch.Run(2000));
  EXPECT_EQ(10u, watch.done);
  // Nine pauses of the interval between ten looks, none after the last.
  EXPECT_EQ(std::vector<uint32_t>(9, 2000), watch.clock->Sleeps());
}

TEST(ChangeWatch, SteadyPrinterGivesOneLine) {
  ScriptedWatch watch(std::vector<Reading>(50, Look(true, Readiness::PaperOut)));
  EXPECT_EQ(1u, watch.Run(1000).size());
}

TEST(ChangeWatch, JsonLinesCarryTheTimeAndTheState) {
  ScriptedWatch watch({Look(true, Readiness::Ready), Look(true, Readiness::Unknown)});
  const std::vector<std::string> lines = watch.Run(500, true);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(R"({"time":"t+0","port":"tcp:\/\/192.0.2.7","state":"ready","reachable":true,"ms":0})",
            lines[0]);
  EXPECT_EQ(R"({"time":"t+500","port":"tcp:\/\/192.0.2.7","state":"unknown","reachable":true,)"
            R"("result":-64,"resultName":"PALVEX_ERROR_TIMEOUT","why":"no answer","ms":0})",
            lines[1]);
}

}  // namespace
}  // namespace palvex::status
