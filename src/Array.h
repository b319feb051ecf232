// Integer arrays: the record every sorting routine works on, its storage, the console layout
// and the sortedness check. The arrangements that fill it are in Arrangements.h.
#ifndef SORTBENCH_ARRAY_H
#define SORTBENCH_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <limits>

// The largest number of elements an array can hold: its count is a 32-bit signed integer.
constexpr std::int32_t kLargestSize = std::numeric_limits<std::int32_t>::max();

struct Array {
  std::int32_t* items;  // absent (nullptr) or count elements
  std::int32_t count;
};

// Takes zero-filled storage for n elements without releasing what items held.
// items stays nullptr when the storage cannot be obtained (callers check).
void Allocate(Array* array, int n);
void FreeArray(Array* array);
// Storage for n elements that a generator is about to fill: keeps the block items holds when it
// has room for n elements and is at most kReuseSlack bytes larger than that, and otherwise
// releases it and takes fresh storage as Allocate does. A kept block keeps its old values,
// which is safe because every generator writes every element before anything reads them; it
// saves the page faults and zero-filling of fresh storage for every line of a long script.
// items stays nullptr when fresh storage cannot be obtained.
void ReuseOrAllocate(Array* array, int n);
// Bytes by which a kept block may exceed n elements: a page, about what the allocator's own
// rounding adds to fresh storage, so that a kept block holds at most a page more than fresh
// storage would and the peak memory of a run does not grow.
constexpr std::size_t kReuseSlack = 4096;
// Fresh storage of at least this many bytes taken by ReuseOrAllocate is asked for as
// transparent huge pages (see Array.cpp): from 8 Mi elements on, where they pay (measured in
// docs/performance.md, "Transparent huge pages"); the mergesorts' buffers are not advised.
constexpr std::size_t kHugePageBlock = std::size_t{32} << 20;
// Fixes glibc's allocator thresholds for the whole process (other C libraries are left as
// they are). By default glibc raises the mmap threshold to the size of every mapping it frees
// and then keeps up to twice that of freed heap memory, so the mergesort's smaller scratch
// arrays stay resident beside its largest. Fixed, scratch of 8 MiB and more goes back to the
// system when freed and the heap keeps at most 16 MiB it does not use.
void FixAllocatorThresholds();

// Copies source[first..last] to destination[0..], one assignment per element, stopping after
// source->count elements. Nothing happens when the destination has no storage or more
// elements than the source. Defined here so that callers that merge many small runs get it
// inlined: a call per run would cost more than the copying.
inline void Copy(Array* source, Array* destination, int first, int last, std::int64_t* assignments,
                 std::int64_t* comparisons) {
  (void)comparisons;
  if (source->count < destination->count || destination->items == nullptr) {
    return;
  }
  // The number to copy is settled before copying, so the loop compiles to a block copy.
  std::int64_t length = static_cast<std::int64_t>(last) - first + 1;
  if (length > source->count) {
    length = source->count;
  }
  if (length <= 0) {
    return;
  }
  const std::int32_t* from = source->items + first;
  std::int32_t* to = destination->items;
  for (std::int64_t k = 0; k < length; ++k) {
    to[k] = from[k];
  }
  *assignments += length;
}

void Print(Array* array);
// First position i with items[i] > items[i + 1], or -1 when in order.
int IsSorted(Array* array);

#endif
