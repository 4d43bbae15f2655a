// The engine lock on Windows: a critical section, which is re-entrant for its owner.
#include <windows.h>

#include "platform/engine_lock.h"

struct EngineLock::Impl {
  Impl() { InitializeCriticalSection(&section); }
  ~Impl() { DeleteCriticalSection(&section); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  CRITICAL_SECTION section;
};

EngineLock::EngineLock() : impl(std::make_unique<Impl>()) {}
EngineLock::~EngineLock() = default;
void EngineLock::Lock() { EnterCriticalSection(&impl->section); }
void EngineLock::Unlock() { LeaveCriticalSection(&impl->section); }
