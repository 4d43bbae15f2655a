/*
 * Probes addresses with a bounded set of threads and reports progress on the caller's thread.
 * Workers take the next index from a shared counter and store each answer in the slot of that
 * index, so the output keeps the input order however the probes finish. Workers touch the
 * counters, the stop flag and the slots only under one mutex; the probe itself runs outside it,
 * which is what lets probes overlap.
 */
#include "cli/status/discover_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace palvex::status {
namespace {

std::string WithConnectTime(const std::string& uri, uint32_t ms) {
  if (uri.rfind("tcp://", 0) != 0 || uri.find("connect=") != std::string::npos) return uri;
  return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "connect=" + std::to_string(ms);
}

}  // namespace

std::optional<Found> ProbeAddress(const std::string& uri, const ProbeSettings& settings,
                                  const SessionMaker& sessions) {
  tasks::SessionOptions options;
  options.port = WithConnectTime(uri, settings.connectMs);
  tasks::Outcome failure;
  auto session = sessions ? sessions(options, &failure) : tasks::Session::Open(options, &failure);
  if (!session) return std::nullopt;
  Found found;
  // The address as given, without the added connect time.
  found.uri = uri;
  tasks::StatusOptions status;
  status.timeoutMs = settings.timeoutMs;
  tasks::PrinterStatus read;
  const tasks::Outcome outcome = tasks::ReadStatus(*session, status, &read);
  found.reading = ReadingOf(uri, true, outcome, read);
  found.printer = outcome.Ok();
  if (found.printer && settings.identify) {
    const tasks::Outcome identified = tasks::ReadIdentity(*session, &found.identity);
    found.identified = identified.Ok();
    if (!found.identified) found.identifyWhy = identified.Line();
  }
  return found;
}

std::vector<Found> RunDiscovery(const std::vector<std::string>& uris, size_t jobs,
                                const Prober& probe, const DiscoveryTick& tick) {
  std::vector<std::optional<Found>> results(uris.size());
  std::mutex mutex;
  std::condition_variable finished;
  size_t next = 0;
  size_t started = 0;
  size_t done = 0;
  size_t found = 0;
  bool stopped = false;
  auto work = [&] {
    for (;;) {
      size_t index = 0;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Tested under the same lock that counts started, so once a stop is set that count no
        // longer grows.
        if (next == uris.size() || stopped) return;
        index = next++;
        ++started;
      }
      std::optional<Found> result = probe(uris[index]);
      std::lock_guard<std::mutex> lock(mutex);
      if (result && result->printer) ++found;
      results[index] = std::move(result);
      ++done;
      finished.notify_all();
    }
  };
  const size_t count = std::min(std::max<size_t>(jobs, 1), uris.size());
  std::vector<std::thread> workers;
  workers.reserve(count);
  for (size_t i = 0; i < count; ++i) workers.emplace_back(work);
  {
    std::unique_lock<std::mutex> lock(mutex);
    size_t ticked = 0;
    bool everTicked = false;
    // After a stop, only addresses already begun are waited for: with 12 started and 8 done, it
    // runs until done is 12.
    while (done < (stopped ? started : uris.size())) {
      const size_t seen = done;
      finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return done != seen; });
      const size_t doneNow = done;
      const size_t foundNow = found;
      // Released during the tick, so that a slow callback does not hold up the workers.
      lock.unlock();
      const bool go = !tick || tick(doneNow, foundNow);
      lock.lock();
      ticked = doneNow;
      everTicked = true;
      if (!go) stopped = true;
    }
    // The last addresses may finish while a tick runs: one more tells the totals.
    if (tick && (!everTicked || ticked != done)) {
      const size_t doneNow = done;
      const size_t foundNow = found;
      lock.unlock();
      // With no addresses the loop above never ran, and this is the one tick. Its answer is not
      // used, as nothing is left to stop.
      tick(doneNow, foundNow);
      lock.lock();
    }
  }
  for (std::thread& worker : workers) worker.join();
  std::vector<Found> out;
  for (auto& result : results) {
    if (result) out.push_back(std::move(*result));
  }
  return out;
}

}  // namespace palvex::status
