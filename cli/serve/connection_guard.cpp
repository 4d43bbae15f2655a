#include "cli/serve/connection_guard.h"

#include <utility>

namespace palvex::serve {

ConnectionGuard::Slot::Slot(ConnectionGuard* guard, std::string address)
    : guard_(guard), address_(std::move(address)) {}

ConnectionGuard::Slot::Slot(Slot&& other) noexcept
    : guard_(std::exchange(other.guard_, nullptr)), address_(std::move(other.address_)) {}

ConnectionGuard::Slot::~Slot() {
  if (guard_) guard_->Release(address_);
}

ConnectionGuard::ConnectionGuard(size_t maxTotal, size_t maxPerAddress)
    : maxTotal_(maxTotal), maxPerAddress_(maxPerAddress) {}

std::optional<ConnectionGuard::Slot> ConnectionGuard::Admit(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t& fromAddress = perAddress_[address];
  if (open_ >= maxTotal_ || fromAddress >= maxPerAddress_) {
    if (fromAddress == 0) perAddress_.erase(address);
    return std::nullopt;
  }
  ++open_;
  ++fromAddress;
  return Slot(this, address);
}

size_t ConnectionGuard::Open() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

void ConnectionGuard::Release(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  --open_;
  const auto entry = perAddress_.find(address);
  if (entry != perAddress_.end() && --entry->second == 0) perAddress_.erase(entry);
}

}  // namespace palvex::serve
