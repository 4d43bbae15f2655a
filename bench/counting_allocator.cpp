// Replaces the global operator new and delete of the benchmark program. Each block
// carries its size in a header in front of it, so that a delete knows what it frees.
// The counters are process-wide by necessity (operator new has no context); the
// benchmarks run on one thread, and the counters are atomics all the same.
#include "bench/counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

struct Counters {
  std::atomic<size_t> allocated{0};
  std::atomic<size_t> calls{0};
  std::atomic<size_t> live{0};
  std::atomic<size_t> peak{0};
};

Counters& TheCounters() {
  static Counters counters;  // constant-initialized: usable before main
  return counters;
}

constexpr size_t kHeader = alignof(std::max_align_t);

void Count(size_t size) {
  Counters& c = TheCounters();
  c.allocated.fetch_add(size, std::memory_order_relaxed);
  c.calls.fetch_add(1, std::memory_order_relaxed);
  const size_t now = c.live.fetch_add(size, std::memory_order_relaxed) + size;
  size_t peak = c.peak.load(std::memory_order_relaxed);
  while (now > peak && !c.peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void Uncount(size_t size) { TheCounters().live.fetch_sub(size, std::memory_order_relaxed); }

// `align` is at least kHeader and a power of two; the size sits in the word just in
// front of the block handed out.
void* Allocate(size_t size, size_t align, bool nothrow) {
  if (size == 0) size = 1;
  const size_t front = align < kHeader ? kHeader : align;
  void* base = align <= kHeader
                   ? std::malloc(front + size)
                   : std::aligned_alloc(align, ((front + size + align - 1) / align) * align);
  if (base == nullptr) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  char* block = static_cast<char*>(base) + front;
  reinterpret_cast<size_t*>(block)[-1] = size;
  reinterpret_cast<size_t*>(block)[-2] = front;
  Count(size);
  return block;
}

void Free(void* pointer) {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer);
  const size_t size = reinterpret_cast<size_t*>(block)[-1];
  const size_t front = reinterpret_cast<size_t*>(block)[-2];
  Uncount(size);
  std::free(block - front);
}

}  // namespace

namespace bench {

AllocationTotals CurrentAllocations() {
  Counters& c = TheCounters();
  AllocationTotals totals;
  totals.allocated = c.allocated.load();
  totals.calls = c.calls.load();
  totals.live = c.live.load();
  totals.peak = c.peak.load();
  return totals;
}

void ResetAllocationPeak() {
  Counters& c = TheCounters();
  c.peak.store(c.live.load());
}

AllocationWindow::AllocationWindow() {
  ResetAllocationPeak();
  start_ = CurrentAllocations();
}

AllocationWindow::Result AllocationWindow::Take() const {
  const AllocationTotals now = CurrentAllocations();
  return Result{now.allocated - start_.allocated, now.calls - start_.calls,
                now.peak > start_.live ? now.peak - start_.live : 0};
}

}  // namespace bench

void* operator new(size_t size) { return Allocate(size, kHeader, false); }
void* operator new[](size_t size) { return Allocate(size, kHeader, false); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kHeader, true);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kHeader, true);
}
void* operator new(size_t size, std::align_val_t align) {
  return Allocate(size, static_cast<size_t>(align), false);
}
void* operator new[](size_t size, std::align_val_t align) {
  return Allocate(size, static_cast<size_t>(align), false);
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<size_t>(align), true);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<size_t>(align), true);
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
