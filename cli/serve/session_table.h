// The browser sessions of the web server: a session cookie and the anti-forgery token
// that belongs to it. Thread-safe; holds a bounded number of sessions, dropping the
// oldest, so that no client can make it grow without end.
#ifndef PALVEX_CLI_SERVE_SESSION_TABLE_H
#define PALVEX_CLI_SERVE_SESSION_TABLE_H

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace palvex::serve {

struct Session {
  std::string id;         ///< the cookie's value
  std::string csrfToken;  ///< what the page sends back in a header with each API call
};

class SessionTable {
 public:
  explicit SessionTable(size_t capacity = 64) : capacity_(capacity) {}

  /// A new session with fresh random values.
  Session Create();
  /// The session with this id, if it is still held; its token then goes into `csrfToken`.
  bool Find(const std::string& id, std::string* csrfToken) const;
  /// True when `id` names a held session whose token is `csrfToken`.
  bool Matches(const std::string& id, const std::string& csrfToken) const;

 private:
  size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<Session> sessions_;  // oldest first
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_SESSION_TABLE_H
