/*
 * Counts connections in and out under one mutex and decides which one must yield when a cap is
 * reached. Admit either hands out a Slot or refuses, and destroying the Slot calls Release.
 * Eviction only sets a flag that the connection's owner polls, so an evicted entry stays listed
 * until its Slot goes. The guard must outlive its slots, which point back to it.
 */
#include "cli/serve/connection_guard.h"

#include <algorithm>
#include <utility>

namespace palvex::serve {

ConnectionGuard::Slot::Slot(ConnectionGuard* guard, std::shared_ptr<Entry> entry)
    : guard_(guard), entry_(std::move(entry)) {}

// The moved-from slot is left with a null guard, so that the place is released once only.
ConnectionGuard::Slot::Slot(Slot&& other) noexcept
    : guard_(std::exchange(other.guard_, nullptr)), entry_(std::move(other.entry_)) {}

ConnectionGuard::Slot::~Slot() {
  if (guard_) guard_->Release(entry_);
}

void ConnectionGuard::Slot::SetWaiting(bool waiting) {
  std::lock_guard<std::mutex> lock(guard_->mutex_);
  entry_->waiting = waiting;
}

const std::atomic<bool>& ConnectionGuard::Slot::Evicted() const { return entry_->evicted; }

ConnectionGuard::ConnectionGuard(size_t maxTotal, size_t maxPerAddress)
    : maxTotal_(maxTotal), maxPerAddress_(maxPerAddress) {}

std::optional<ConnectionGuard::Slot> ConnectionGuard::Admit(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto known = perAddress_.find(address);
  const size_t fromAddress = known == perAddress_.end() ? 0 : known->second;
  const bool addressFull = fromAddress >= maxPerAddress_;
  // Evicted entries don't count against the total: with maxTotal 10, 12 entries of which 3 are
  // evicted leave room for one. At the address cap the victim must share the address, which lowers
  // both counts.
  if ((addressFull || entries_.size() - evicted_ >= maxTotal_) &&
      !Evict(addressFull ? &address : nullptr)) {
    return std::nullopt;
  }
  auto entry = std::make_shared<Entry>();
  entry->address = address;
  entries_.push_back(entry);
  ++perAddress_[address];
  return Slot(this, std::move(entry));
}

// Tells the oldest waiting connection (from `address` when given) to end.
bool ConnectionGuard::Evict(const std::string* address) {
  // Bounds the entries still winding down, so the list never exceeds twice maxTotal.
  if (evicted_ >= maxTotal_) return false;
  const auto victim = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
    return entry->waiting && !entry->evicted && (!address || entry->address == *address);
  });
  if (victim == entries_.end()) return false;
  (*victim)->evicted = true;
  ++evicted_;
  // The address gets its place back now, so Release must not lower this count again for an evicted
  // entry.
  if (--perAddress_[(*victim)->address] == 0) perAddress_.erase((*victim)->address);
  return true;
}

size_t ConnectionGuard::Open() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

void ConnectionGuard::Release(const std::shared_ptr<Entry>& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.remove(entry);
  if (entry->evicted) {
    --evicted_;
  } else if (--perAddress_[entry->address] == 0) {
    perAddress_.erase(entry->address);
  }
}

}  // namespace palvex::serve
