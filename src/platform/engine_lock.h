// The engine lock: re-entrant, so an operation that holds it may call others that take
// it again. A recursive mutex on POSIX, a critical section on Windows.
#ifndef PALVEX_PLATFORM_ENGINE_LOCK_H
#define PALVEX_PLATFORM_ENGINE_LOCK_H

#include <memory>

class EngineLock {
 public:
  EngineLock();
  ~EngineLock();
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

  void Lock();
  void Unlock();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

/// Holds an EngineLock for its scope.
class EngineLockGuard {
 public:
  explicit EngineLockGuard(EngineLock& engineLock) : lock(engineLock) { lock.Lock(); }
  ~EngineLockGuard() { lock.Unlock(); }
  EngineLockGuard(const EngineLockGuard&) = delete;
  EngineLockGuard& operator=(const EngineLockGuard&) = delete;

 private:
  EngineLock& lock;
};

#endif  // PALVEX_PLATFORM_ENGINE_LOCK_H
