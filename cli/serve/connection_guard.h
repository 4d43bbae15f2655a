// Admission of connections: a cap on those open in all and on those from one client
// address, so that one client cannot take every connection the server keeps. When a cap
// is reached, a newcomer takes the place of the oldest connection that is waiting for its
// client (idle, or with its request's headers not yet complete), from the same address
// when that address is at its cap: holding connections open then keeps no one out, and a
// connection working on a request is never dropped for another. Without such a connection
// the newcomer is refused.
#ifndef PALVEX_CLI_SERVE_CONNECTION_GUARD_H
#define PALVEX_CLI_SERVE_CONNECTION_GUARD_H

#include <atomic>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace palvex::serve {

class ConnectionGuard {
  struct Entry;

 public:
  /// An admitted connection's place; given back when the slot is destroyed.
  class Slot {
   public:
    Slot(Slot&& other) noexcept;
    Slot& operator=(Slot&&) = delete;
    Slot(const Slot&) = delete;
    ~Slot();

    /// Whether the connection waits for its client (it is admitted waiting); only a
    /// waiting connection makes room for a newer one.
    void SetWaiting(bool waiting);
    /// Set once a newer connection took this one's place: the connection is to end.
    const std::atomic<bool>& Evicted() const;

   private:
    friend class ConnectionGuard;
    Slot(ConnectionGuard* guard, std::shared_ptr<Entry> entry);
    ConnectionGuard* guard_;
    std::shared_ptr<Entry> entry_;
  };

  ConnectionGuard(size_t maxTotal, size_t maxPerAddress);
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  /// A slot for a connection from `address`, making room as described above; nothing
  /// when there is none to be made. Connections told to end hold their place until their
  /// slots are destroyed, and at most `maxTotal` of them at a time.
  std::optional<Slot> Admit(const std::string& address);
  /// Connections admitted and not yet given back (those told to end included).
  size_t Open() const;

 private:
  struct Entry {
    std::string address;
    bool waiting = true;  // under the guard's mutex
    std::atomic<bool> evicted{false};
  };
  bool Evict(const std::string* address);
  void Release(const std::shared_ptr<Entry>& entry);

  const size_t maxTotal_;
  const size_t maxPerAddress_;
  mutable std::mutex mutex_;
  std::list<std::shared_ptr<Entry>> entries_;  // oldest first
  size_t evicted_ = 0;                         // told to end, not yet given back
  std::map<std::string, size_t> perAddress_;   // not told to end
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_CONNECTION_GUARD_H
