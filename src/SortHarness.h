// What the harness around the six routines needs and a reader of Sort.h does not: the forms
// that report a lack of storage instead of ending the process, the uncounted forms the
// benchmarks time, the traced forms, and the method table the driver dispatches through.
#ifndef SORTBENCH_SORT_HARNESS_H
#define SORTBENCH_SORT_HARNESS_H

#include <cstdint>

#include "Array.h"
#include "Sort.h"

struct Trace;

// The iterative quicksort (QuickSortO) starting with a stack of the given capacity; the stack grows
// when a push is refused, so the result and the counts do not depend on the capacity.
void QuickSortOWithCapacity(Array* array, int capacity, std::int64_t* assignments,
                            std::int64_t* comparisons);

// The routines of Sort.h print "Not enough memory to sort" and end the process when a stack,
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
