/*
 * Sessions are held in a list in the order they were made, beside a log of recent creations that
 * limits how fast new ones come. Create checks that log, makes room if the table is full and adds
 * to both; Find and Use look a session up by its id. One mutex guards both lists. A session has no
 * expiry of its own: it stays until a new one takes its place.
 */
#include "cli/serve/session_table.h"

#include <algorithm>
#include <utility>

#include "cli/serve/random_token.h"

namespace palvex::serve {

SessionTable::SessionTable(SessionLimits limits, Clock clock)
    : limits_(limits), clock_(std::move(clock)) {}

std::optional<Session> SessionTable::Create(const std::string& address) {
  Session session{RandomToken(), RandomToken()};
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = clock_();
  // The rate is checked first because MakeRoom may erase a session, and a refused request must not
  // cost anyone theirs. Refused attempts are not logged.
  if (!CreationAllowed(address, now) || !MakeRoom(now)) return std::nullopt;
  creations_.push_back({address, now});
  entries_.push_back({session, false, now});
  return session;
}

bool SessionTable::CreationAllowed(const std::string& address,
                                   std::chrono::steady_clock::time_point now) {
  // The log is in time order, so dropping from the front is enough: with a window of one minute,
  // an entry made at 0 s goes at 60 s.
  while (!creations_.empty() && now - creations_.front().at >= limits_.window) {
    creations_.pop_front();
  }
  if (creations_.size() >= limits_.total) return false;
  const auto fromAddress =
      std::count_if(creations_.begin(), creations_.end(),
                    [&address](const Creation& creation) { return creation.address == address; });
  return static_cast<size_t>(fromAddress) < limits_.perAddress;
}

bool SessionTable::MakeRoom(std::chrono::steady_clock::time_point now) {
  if (entries_.size() < limits_.capacity) return true;
  auto victim = std::find_if(entries_.begin(), entries_.end(),
                             [](const Entry& entry) { return !entry.used; });
  if (victim == entries_.end()) {
    victim = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.lastUsed < b.lastUsed;
    });
    // Every session here has been used. With a bound of 15 minutes, one idle for 14 stays and the
    // new session is refused.
    if (victim == entries_.end() || now - victim->lastUsed < limits_.idleBound) return false;
  }
  entries_.erase(victim);
  return true;
}

bool SessionTable::Find(const std::string& id, std::string* csrfToken) const {
  if (!IsRandomTokenForm(id)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& entry : entries_) {
    if (SameSecret(entry.session.id, id)) {
      if (csrfToken) *csrfToken = entry.session.csrfToken;
      return true;
    }
  }
  return false;
}

// A wrong token leaves the entry as it was, so it does not protect the session from being
// replaced.
bool SessionTable::Use(const std::string& id, const std::string& csrfToken) {
  if (!IsRandomTokenForm(id) || !IsRandomTokenForm(csrfToken)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  for (Entry& entry : entries_) {
    if (SameSecret(entry.session.id, id)) {
      if (!SameSecret(entry.session.csrfToken, csrfToken)) return false;
      entry.used = true;
      entry.lastUsed = clock_();
      return true;
    }
  }
  return false;
}

}  // namespace palvex::serve
