// Counts what operator new hands out in this program, so that a benchmark can report the
// bytes an operation allocates and the peak it holds, exactly and free of timing noise.
#ifndef PALVEX_BENCH_COUNTING_ALLOCATOR_H
#define PALVEX_BENCH_COUNTING_ALLOCATOR_H

#include <cstddef>

namespace bench {

struct AllocationTotals {
  size_t allocated = 0;  ///< bytes handed out, all calls together
  size_t calls = 0;      ///< number of allocations
  size_t live = 0;       ///< bytes handed out and not yet freed
  size_t peak = 0;       ///< highest `live` since the last ResetPeak
};

AllocationTotals CurrentAllocations();
/// Sets the peak to the bytes live now.
void ResetAllocationPeak();

/// What happened between construction and Take(): bytes allocated and the peak of live
/// bytes above the level at construction.
class AllocationWindow {
 public:
  AllocationWindow();
  struct Result {
    size_t allocated;
    size_t calls;
    size_t peakAbove;
  };
  Result Take() const;

 private:
  AllocationTotals start_;
};

}  // namespace bench

#endif  // PALVEX_BENCH_COUNTING_ALLOCATOR_H
