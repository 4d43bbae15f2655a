// palvex discover at work: each address looked at, a bounded number at a time. A port that
// takes the connection is asked the harmless status request; a checked status byte makes
// it a printer, anything else "open, not a printer" (other services listen on 9100 too).
// With identify, a printer's device information gives its model and identity.
#ifndef PALVEX_CLI_STATUS_DISCOVER_RUN_H
#define PALVEX_CLI_STATUS_DISCOVER_RUN_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/status/status_reading.h"
#include "tasks/found_identity.h"

namespace palvex::status {

struct Found {
  std::string uri;          ///< the address looked at, as given
  bool printer = false;     ///< it answered a checked status byte
  Reading reading;          ///< the status look (why it is no printer when not)
  bool identified = false;  ///< the device information was read
  tasks::FoundIdentity identity;
  std::string identifyWhy;  ///< why it was not, when identify was asked for
};

struct ProbeSettings {
  uint32_t connectMs = 500;   ///< a network address's connect time-out
  uint32_t timeoutMs = 1000;  ///< the wait for the status answer
  bool identify = false;
};

/// Looks at one address: nothing when its port does not open (nobody listens, no such
/// host or device); else what it is. A network address gets `connect=MS` and no retries
/// unless it gives its own.
std::optional<Found> ProbeAddress(const std::string& uri, const ProbeSettings& settings,
                                  const SessionMaker& sessions = {});

using Prober = std::function<std::optional<Found>(const std::string& uri)>;

/// Called on the calling thread as addresses finish, every 100 ms besides, and once at the
/// end with the totals: how many are done and how many printers were found; false stops
/// the run (no further address is started, those at work finish).
using DiscoveryTick = std::function<bool(size_t done, size_t found)>;

/// Probes every address, at most `jobs` at a time, and returns what was found in the order
/// of `uris`.
std::vector<Found> RunDiscovery(const std::vector<std::string>& uris, size_t jobs,
                                const Prober& probe, const DiscoveryTick& tick);

}  // namespace palvex::status

#endif  // PALVEX_CLI_STATUS_DISCOVER_RUN_H
