// The six instrumented sorting routines. Each sorts items[0..count-1] ascending in place and
// adds the element assignments and key comparisons it makes to the two counters, following
// its own counting rules. Arrays with fewer than one element are left untouched.
#ifndef SORTBENCH_SORT_H
#define SORTBENCH_SORT_H

#include <cstdint>

#include "Array.h"

struct Trace;


// Counting, common to all six: an assignment is one store of an element value into the array, a
// scratch array or run buffer, or into a held value (pivot, exchange temporary, sift-down
// value); a comparison is one key comparison as the routine's rule below says. Every exchange
// costs 3 assignments, also the exchange of an element with itself.

// Recursive quicksort with a median-of-three pivot. Each partition costs 1 assignment for
// the pivot and 4 comparisons for choosing it when the left element is the median, 8 when
// not (whatever was compared); a scan adds 1 comparison per element it passes, not the one
// that stops it. So one element costs 4 assignments (pivot, exchange with itself) and 8
// comparisons.
void QuickSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void Sort(int left, int right, Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void Partition(int left, int right, int* i, int* j, Array* array, std::int64_t* assignments,
               std::int64_t* comparisons);

// Iterative quicksort: pending right parts wait on a stack, ranges of 20 or fewer elements
// are selection-sorted. Partitions count as above; a selection-sorted range of k elements
// costs k(k - 1) / 2 comparisons and 3(k - 1) assignments. Stack operations are not counted.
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

// Heapsort built from sift-down calls, and the same with the sift-down written inline; both
// give the same array and the same counts. A sift-down costs 2 assignments (holding the value
// and storing it back) plus 1 per level moved, and per pass of its loop 1 comparison with the
// larger child plus 1 for choosing between two children. Building sifts down every position
// from count / 2 to 0; sorting exchanges the root with each position m from count - 1 down to
// 0, then sifts down over 0..m - 1. So one element costs 7 assignments and no comparison.
void RemakeHeap(int left, int right, Array* array, std::int64_t* assignments,
                std::int64_t* comparisons);
void MakeHeap(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void HeapSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void HeapSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons);

// Top-down mergesort; every merge takes and releases its own zero-filled scratch storage. A
// merge of m elements costs 2m assignments (copying the runs out, writing them back) and 1
// comparison per element placed while both runs still held elements; one element costs 0 and 0.
void MergeSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void MSDivide(Array* array, Array* scratch, int lo, int hi, std::int64_t* assignments,
              std::int64_t* comparisons);
void Merge(Array* array, Array* scratch, int start, int mid, int rightStart, int end,
           std::int64_t* assignments, std::int64_t* comparisons);

// Bottom-up mergesort with one run buffer; array->items may point at another block afterwards.
// Every pass (run widths 1, 2, 4, ... below count) costs count assignments; 1 comparison per
// element placed while both runs of its pair still held elements.
void MergeSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons);

// The routines above print "Not enough memory to sort" and end the process when a stack,
// scratch array or run buffer cannot be obtained. These forms return false instead (the array
// is then partly sorted and the counts are partial), so that a caller can record why it stops.
bool TryQuickSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
bool TryMergeSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
bool TryMergeSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons);

// The same routines compiled from the same bodies with the counting left out: they leave every
// array exactly as the counted forms do and never touch the counters. The benchmarks time them
// against the counted forms to show what the counting costs.
void QuickSortUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void QuickSortOUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void QuickSortOWithCapacityUncounted(Array* array, int capacity, std::int64_t* assignments,
                                     std::int64_t* comparisons);
void HeapSortUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void HeapSortOUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void MergeSortUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
void MergeSortOUncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons);

// The same routines compiled from the same bodies once more, recording into trace every
// assignment and comparison the counted forms count, in order, and the structure around them
// (Trace.h); they leave every array exactly as the counted forms do. False when a stack,
// scratch array or run buffer cannot be obtained.
bool QuickSortTraced(Array* array, Trace* trace);
bool QuickSortOTraced(Array* array, Trace* trace);
bool HeapSortTraced(Array* array, Trace* trace);
bool HeapSortOTraced(Array* array, Trace* trace);
bool MergeSortTraced(Array* array, Trace* trace);
bool MergeSortOTraced(Array* array, Trace* trace);
// The traced form of the method whose code is exactly code, or nullptr. The method table does not
// name the traced forms, so that programs that do not trace (sortbench, the benchmarks) do not
// link them: their code would move the timed routines' code, and where that lies changes its
// speed (bench/placement.sh).
using TracedRoutine = bool (*)(Array*, Trace*);
TracedRoutine FindTracedRoutine(const char* code);

using SortRoutine = void (*)(Array*, std::int64_t*, std::int64_t*);
using TrySortRoutine = bool (*)(Array*, std::int64_t*, std::int64_t*);

// The methods a script can ask for: code, the routine in both forms, the title the console
// echo shows, the label the log shows and the routine's uncounted form.
struct Method {
  const char* code;
  SortRoutine sort;
  TrySortRoutine trySort;
  const char* title;
  const char* label;
  SortRoutine uncounted;
};

// Forms of the routines that never need storage of their own, for the table below.
bool TryQuickSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
bool TryHeapSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons);
bool TryHeapSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons);

inline constexpr Method kMethods[] = {
    {"qui", QuickSort, TryQuickSort, "Quicksort:", "Quicksort;", QuickSortUncounted},
    {"quio", QuickSortO, TryQuickSortO, "QuicksortO:", "QuicksortO;", QuickSortOUncounted},
    {"hea", HeapSort, TryHeapSort, "Heapsort:", "Heapsort;", HeapSortUncounted},
    {"heao", HeapSortO, TryHeapSortO, "HeapsortO:", "HeapsortO;", HeapSortOUncounted},
    {"mer", MergeSort, TryMergeSort, "Mergesort:", "Mergesort;", MergeSortUncounted},
    {"mero", MergeSortO, TryMergeSortO, "MergesortO:", "MergesortO;", MergeSortOUncounted},
};

// The entry whose code is exactly code, or nullptr.
const Method* FindMethod(const char* code);

#endif
