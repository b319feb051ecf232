// The six instrumented sorting routines. Each sorts items[0..count-1] ascending in place and
// adds the element assignments and key comparisons it makes to the two counters, following
// its own counting rules. Arrays with fewer than one element are left untouched.
#ifndef SORTBENCH_SORT_H
#define SORTBENCH_SORT_H

#include <cstdint>

#include "Array.h"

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

#endif
