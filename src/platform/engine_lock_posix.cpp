#include <mutex>

#include "platform/engine_lock.h"

struct EngineLock::Impl {
  std::recursive_mutex mutex;
};

EngineLock::EngineLock() : impl_(std::make_unique<Impl>()) {}
EngineLock::~EngineLock() = default;
void EngineLock::Lock() { impl_->mutex.lock(); }
void EngineLock::Unlock() { impl_->mutex.unlock(); }
