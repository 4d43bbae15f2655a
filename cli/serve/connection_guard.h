// Admission of connections: a cap on those open in all and on those from one client
// address, so that one client cannot take every connection the server keeps.
#ifndef PALVEX_CLI_SERVE_CONNECTION_GUARD_H
#define PALVEX_CLI_SERVE_CONNECTION_GUARD_H

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace palvex::serve {

class ConnectionGuard {
 public:
  /// An admitted connection's place; given back when the slot is destroyed.
  class Slot {
   public:
    Slot(Slot&& other) noexcept;
    Slot& operator=(Slot&&) = delete;
    Slot(const Slot&) = delete;
    ~Slot();

   private:
    friend class ConnectionGuard;
    Slot(ConnectionGuard* guard, std::string address);
    ConnectionGuard* guard_;
    std::string address_;
  };

  ConnectionGuard(size_t maxTotal, size_t maxPerAddress);
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  /// A slot for a connection from `address`; nothing when either cap is reached.
  std::optional<Slot> Admit(const std::string& address);
  /// Connections admitted and not yet given back.
  size_t Open() const;

 private:
  void Release(const std::string& address);

  const size_t maxTotal_;
  const size_t maxPerAddress_;
  mutable std::mutex mutex_;
  size_t open_ = 0;
  std::map<std::string, size_t> perAddress_;
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_CONNECTION_GUARD_H
