/*
 * Backs EngineLock with a recursive mutex: a thread may lock again while it holds the lock, and
 * must unlock once per Lock.
 */
#include <mutex>

#include "platform/engine_lock.h"

struct EngineLock::Impl {
  std::recursive_mutex mutex;
};

EngineLock::EngineLock() : impl(std::make_unique<Impl>()) {}
EngineLock::~EngineLock() = default;
void EngineLock::Lock() { impl->mutex.lock(); }
void EngineLock::Unlock() { impl->mutex.unlock(); }
