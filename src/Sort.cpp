/*
 * Instantiates the sorting templates of SortBodies.h under plain names: with true for the counted
 * forms, with false for the uncounted ones. The Try forms report refused storage by returning
 * false, while the void forms of the routines that take storage pass that result to EndIfRefused,
 * which ends the process. FindMethod turns a code into its entry of the method table.
 */
#include "Sort.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "SortBodies.h"
#include "SortHarness.h"

namespace {

// Storage for a scratch array, run buffer or stack is part of the sort; without it the run
// cannot go on. exit() flushes the log, so every line written before stays in the file.
[[noreturn]] void OutOfMemory() {
  std::printf("Not enough memory to sort\n");
  std::exit(1);
}

void EndIfRefused(bool sorted) {
  if (!sorted) {
    OutOfMemory();
  }
}

}  // namespace

// One element shows how the counts are derived: the full pivot choice and one exchange give code
// 3, the cursors end at i = 1 and j = -1, and AddPartition makes 4 assignments and 8 comparisons
// of that.
void Partition(int left, int right, int* i, int* j, Array* array, std::int64_t* assignments,
               std::int64_t* comparisons) {
  const CountedCut result = PartitionT<true>(left, right, array->items);
  Tally tally = {0, 0};
  AddPartition(&tally, left, right, result);
  *i = result.cut.i;
  *j = result.cut.j;
  AddToCounters(tally, assignments, comparisons);
}

void Sort(int left, int right, Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  AddToCounters(SortT<true>(left, right, array->items), assignments, comparisons);
}

// The result can be dropped because this template takes no storage and returns true on every path;
// the heapsorts below do the same.
void QuickSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  TryQuickSortT<true>(array, assignments, comparisons);
}

bool TryQuickSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  return TryQuickSortT<true>(array, assignments, comparisons);
}

// For 1000 elements 2 * 9.97 is cut to 19. The count must be at least 1, since the logarithm of 0
// has no int value; TryQuickSortOT returns before asking for less.
int QuickSortOCapacity(int count) {
  return static_cast<int>(2 * (std::log(static_cast<double>(count)) / kLn2));
}

// The capacity is only where the stack starts: a full one is doubled, and the counts stay the
// same.
void QuickSortOWithCapacity(Array* array, int capacity, std::int64_t* assignments,
                            std::int64_t* comparisons) {
  EndIfRefused(TryQuickSortOWithCapacityT<true>(array, capacity, assignments, comparisons));
}

// After false the array still holds all its elements, perhaps only partly sorted, and the counters
// include the steps made.
bool TryQuickSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  return TryQuickSortOT<true>(array, assignments, comparisons);
}

void QuickSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  EndIfRefused(TryQuickSortOT<true>(array, assignments, comparisons));
}

// Both subtrees below left must already be heaps, and right is included. Sifting 1 down in {1, 3,
// 2} moves one level: 3 assignments, 2 comparisons.
void RemakeHeap(int left, int right, Array* array, std::int64_t* assignments,
                std::int64_t* comparisons) {
  RemakeHeapT<true>(left, right, array, assignments, comparisons);
}

void MakeHeap(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  MakeHeapT<true>(array, assignments, comparisons);
}

void HeapSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  TryHeapSortT<true>(array, assignments, comparisons);
}

bool TryHeapSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  return TryHeapSortT<true>(array, assignments, comparisons);
}

void HeapSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  TryHeapSortOT<true>(array, assignments, comparisons);
}

bool TryHeapSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  return TryHeapSortOT<true>(array, assignments, comparisons);
}

// Frees scratch->items on entry, so it must be nullptr or a block from the malloc family, and
// leaves it nullptr. The runs must be adjacent, with rightStart equal to mid + 1.
void Merge(Array* array, Array* scratch, int start, int mid, int rightStart, int end,
           std::int64_t* assignments, std::int64_t* comparisons) {
  EndIfRefused(
      TryMergeT<true>(array, scratch, start, mid, rightStart, end, assignments, comparisons));
}

void MSDivide(Array* array, Array* scratch, int lo, int hi, std::int64_t* assignments,
              std::int64_t* comparisons) {
  EndIfRefused(TryMSDivideT<true>(array, scratch, lo, hi, assignments, comparisons));
}

bool TryMergeSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  return TryMergeSortT<true>(array, assignments, comparisons);
}

void MergeSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  EndIfRefused(TryMergeSortT<true>(array, assignments, comparisons));
}

// Each pass swaps the array's block with the buffer. Five elements take three passes (widths 1, 2,
// 4), so the buffer becomes array->items and the old block is freed; pointers kept to it are then
// stale.
bool TryMergeSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  return TryMergeSortOT<true>(array, assignments, comparisons);
}

void MergeSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  EndIfRefused(TryMergeSortOT<true>(array, assignments, comparisons));
}

// The uncounted forms keep the counters in their signature but leave them unchanged.
void QuickSortUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  TryQuickSortT<false>(array, assignments, comparisons);
}

void QuickSortOUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  EndIfRefused(TryQuickSortOT<false>(array, assignments, comparisons));
}

void QuickSortOWithCapacityUncounted(Array* array, int capacity, std::int64_t* assignments,
                                     std::int64_t* comparisons) {
  EndIfRefused(TryQuickSortOWithCapacityT<false>(array, capacity, assignments, comparisons));
}

void HeapSortUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  TryHeapSortT<false>(array, assignments, comparisons);
}

void HeapSortOUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  TryHeapSortOT<false>(array, assignments, comparisons);
}

void MergeSortUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  EndIfRefused(TryMergeSortT<false>(array, assignments, comparisons));
}

void MergeSortOUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  EndIfRefused(TryMergeSortOT<false>(array, assignments, comparisons));
}

// Codes must match exactly. The loop takes each entry by reference, so the returned pointer leads
// into the table and not to a local copy.
const Method* FindMethod(const char* code) {
  for (const Method& method : kMethods) {
    if (std::strcmp(method.code, code) == 0) {
      return &method;
    }
  }
  return nullptr;
}
