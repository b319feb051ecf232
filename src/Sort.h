// The six instrumented sorting routines. Each sorts items[0..count-1] ascending in place and
// adds the element assignments and key comparisons it makes to the two counters, following
// its own counting rules. Arrays with fewer than one element are left untouched.
#ifndef SORTBENCH_SORT_H
#define SORTBENCH_SORT_H

#include <cstdint>

#include "Array.h"

// Recursive quicksort with a median-of-three pivot.
void QuickSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void Sort(int left, int right, Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void Partition(int left, int right, int* i, int* j, Array* array, std::int64_t* assignments,
               std::int64_t* comparisons);

// Iterative quicksort: pending right parts wait on a stack, ranges of 20 or fewer elements
// are selection-sorted.
void QuickSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
// The same routine starting with a stack of the given capacity; the stack grows when a push
// is refused, so the result and the counts do not depend on the capacity.
void QuickSortOWithCapacity(Array* array, int capacity, std::int64_t* assignments,
                            std::int64_t* comparisons);
// Capacity of the pending-range stack for count elements: trunc(2 * log2(count)).
int QuickSortOCapacity(int count);

// Left child of heap position p, in 64 bits: 2p + 1 leaves the 32-bit range beyond 2^30.
inline std::int64_t HeapLeftChild(std::int64_t p) {
  return 2 * p + 1;
}

// Heapsort built from sift-down calls, and the same with the sift-down written inline.
void RemakeHeap(int left, int right, Array* array, std::int64_t* assignments,
                std::int64_t* comparisons);
void MakeHeap(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void HeapSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void HeapSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons);

// Top-down mergesort; every merge takes and releases its own zero-filled scratch storage.
void MergeSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void MSDivide(Array* array, Array* scratch, int lo, int hi, std::int64_t* assignments,
              std::int64_t* comparisons);
void Merge(Array* array, Array* scratch, int start, int mid, int rightStart, int end,
           std::int64_t* assignments, std::int64_t* comparisons);

// Bottom-up mergesort with one run buffer; array->items may point at another block afterwards.
void MergeSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons);

#endif
