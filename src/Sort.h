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

// The routines above print "Not enough memory to sort" and end the process when a stack,
// scratch array or run buffer cannot be obtained. These forms return false instead (the array
// is then partly sorted and the counts are partial), so that a caller can record why it stops.
bool TryQuickSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
bool TryMergeSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
bool TryMergeSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons);

using SortRoutine = void (*)(Array*, std::int64_t*, std::int64_t*);
using TrySortRoutine = bool (*)(Array*, std::int64_t*, std::int64_t*);

// The methods a script can ask for: code, the routine in both forms, the title the console
// echo shows and the label the log shows.
struct Method {
  const char* code;
  SortRoutine sort;
  TrySortRoutine trySort;
  const char* title;
  const char* label;
};

// Forms of the routines that never need storage of their own, for the table below.
bool TryQuickSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
bool TryHeapSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
bool TryHeapSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons);

inline constexpr Method kMethods[] = {
    {"qui", QuickSort, TryQuickSort, "Quicksort:", "Quicksort;"},
    {"quio", QuickSortO, TryQuickSortO, "QuicksortO:", "QuicksortO;"},
    {"hea", HeapSort, TryHeapSort, "Heapsort:", "Heapsort;"},
    {"heao", HeapSortO, TryHeapSortO, "HeapsortO:", "HeapsortO;"},
    {"mer", MergeSort, TryMergeSort, "Mergesort:", "Mergesort;"},
    {"mero", MergeSortO, TryMergeSortO, "MergesortO:", "MergesortO;"},
};

// The entry whose code is exactly code, or nullptr.
const Method* FindMethod(const char* code);

#endif
