// The browser sessions of the web server: a session cookie and the anti-forgery token
// that belongs to it. Thread-safe and bounded, so that no client can make it grow without
// end, and so that a flood of new sessions cannot push out one in use: when full, a new
// session takes the place of the oldest one never used, else of the least recently used
// one idle past a bound, else it is refused. New sessions are also limited per client
// address and in all within a time window.
#ifndef PALVEX_CLI_SERVE_SESSION_TABLE_H
#define PALVEX_CLI_SERVE_SESSION_TABLE_H

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace palvex::serve {

struct Session {
  std::string id;         ///< the cookie's value
  std::string csrfToken;  ///< what the page sends back in a header with each API call
};

struct SessionLimits {
  size_t capacity = 64;  ///< sessions held
  /// A used session idle this long may make room for a new one.
  std::chrono::steady_clock::duration idleBound = std::chrono::minutes(15);
  std::chrono::steady_clock::duration window = std::chrono::minutes(1);
  size_t perAddress = 16;  ///< new sessions per client address within `window`
  size_t total = 64;       ///< new sessions in all within `window`
};

class SessionTable {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit SessionTable(SessionLimits limits = {}, Clock clock = std::chrono::steady_clock::now);

  /// A new session with fresh random values for the client at `address`; none when the
  /// limits leave no room for it.
  std::optional<Session> Create(const std::string& address);
  /// The session with this id, if it is still held; its token then goes into `csrfToken`.
  bool Find(const std::string& id, std::string* csrfToken) const;
  /// True when `id` names a held session whose token is `csrfToken`; that session then
  /// counts as used, now.
  bool Use(const std::string& id, const std::string& csrfToken);

 private:
  struct Entry {
    Session session;
    bool used = false;
    std::chrono::steady_clock::time_point lastUsed;
  };
  struct Creation {
    std::string address;
    std::chrono::steady_clock::time_point at;
  };

  bool MakeRoom(std::chrono::steady_clock::time_point now);  // with mutex_ held
  bool CreationAllowed(const std::string& address, std::chrono::steady_clock::time_point now);

  SessionLimits limits_;
  Clock clock_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;      // oldest first
  std::deque<Creation> creations_;  // within the window, oldest first
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_SESSION_TABLE_H
