// discover's run: no more addresses at work at a time than asked, results in the order
// named, and no address started once the run is told to stop.
#include "cli/status/discover_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace palvex::status {
namespace {

std::vector<std::string> Uris(size_t n) {
  std::vector<std::string> uris;
  for (size_t i = 0; i < n; ++i) uris.push_back("tcp://10.0.0." + std::to_string(i) + ":9100");
  return uris;
}

TEST(DiscoverRun, AtMostJobsAtWorkAndTheResultsInOrder) {
  const std::vector<std::string> uris = Uris(40);
  constexpr size_t kJobs = 6;
  std::mutex mutex;
  std::condition_variable released;
  size_t inFlight = 0;
  size_t most = 0;
  bool open = false;
  // The first probes hold until a tick of the run finds kJobs of them at work (on a busy
  // machine a worker may take more than one tick to start), so that a missing bound shows
  // as more than kJobs at work at once (the test itself never sleeps).
  auto probe = [&](const std::string& uri) -> std::optional<Found> {
    {
      std::unique_lock<std::mutex> lock(mutex);
      ++inFlight;
      most = std::max(most, inFlight);
      released.wait(lock, [&] { return open; });
      --inFlight;
    }
    const int host = std::stoi(uri.substr(uri.rfind('.') + 1));
    if (host % 3 == 0) return std::nullopt;  // nobody listens
    Found found;
    found.uri = uri;
    found.printer = host % 3 == 1;
    return found;
  };
  size_t lastDone = 0;
  size_t lastFound = 0;
  const std::vector<Found> found = RunDiscovery(uris, kJobs, probe, [&](size_t done, size_t n) {
    EXPECT_GE(done, lastDone);
    lastDone = done;
    lastFound = n;
    std::lock_guard<std::mutex> lock(mutex);
    if (inFlight >= kJobs) open = true;
    released.notify_all();
    return true;
  });
  EXPECT_EQ(kJobs, most);
  ASSERT_EQ(26u, found.size());  // 40 less the 14 hosts 0, 3, ..., 39
  for (size_t i = 1; i < found.size(); ++i) {
    EXPECT_LT(std::stoi(found[i - 1].uri.substr(13)), std::stoi(found[i].uri.substr(13)));
  }
  EXPECT_EQ(40u, lastDone);
  EXPECT_EQ(13u, lastFound);
}

TEST(DiscoverRun, StopLeavesTheRestUnstarted) {
  const std::vector<std::string> uris = Uris(100);
  std::mutex mutex;
  std::condition_variable ticked;
  bool release = false;
  size_t probed = 0;
  size_t stops = 0;
  // Every address after the first waits for the tick after the stopping one: by then the
  // run has taken the stop, so a fast worker cannot start the rest first.
  auto probe = [&](const std::string& uri) -> std::optional<Found> {
    std::unique_lock<std::mutex> lock(mutex);
    if (++probed > 1) ticked.wait(lock, [&] { return release; });
    Found found;
    found.uri = uri;
    found.printer = true;
    return found;
  };
  // One at a time: the first tick after an address has finished stops the run.
  const std::vector<Found> found = RunDiscovery(uris, 1, probe, [&](size_t done, size_t) {
    if (done == 0) return true;
    std::lock_guard<std::mutex> lock(mutex);
    if (++stops > 1) release = true;
    ticked.notify_all();
    return false;
  });
  // The first, and the one at work when the stop came, if the worker took it before then.
  EXPECT_GE(probed, 1u);
  EXPECT_LE(probed, 2u);
  EXPECT_EQ(probed, found.size());
}

TEST(DiscoverRun, NothingToLookAt) {
  EXPECT_TRUE(
      RunDiscovery({}, 8, [](const std::string&) { return std::optional<Found>{}; }, {}).empty());
}

}  // namespace
}  // namespace palvex::status
